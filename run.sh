#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts Dorvane.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/dorvane "$@"
fi
# No display: do the program's main job, the silent refresh, and say where the picture went. The
# program writes it beside itself, or in the user's data folder where it may not write there.
marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
written=""
status=0
build/dorvane /g || status=$?
data=${XDG_DATA_HOME:-${HOME:-}/.local/share}
for picture in "$(pwd)/build/dorvane.bmp" "$data/dorvane/dorvane.bmp"; do
    if [ "$picture" -nt "$marker" ]; then written=$picture; break; fi
done
if [ -z "$written" ]; then
    if [ $status -eq 0 ]; then
        echo "No display found: wrote no picture, Autorun is off in the settings"
        exit 0
    fi
    echo "No display found: the silent refresh could not compose or write the picture" \
        "(the line above says why)" >&2
    exit 1
fi
if [ $status -eq 0 ]; then
    echo "No display found: refreshed the wallpaper silently; the picture is $written"
else
    # Without a display there is mostly no desktop to take it: the picture is made all the same.
    echo "No display found: composed the wallpaper into $written; no desktop took it" \
        "(the line above says why)"
fi
