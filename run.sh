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
# No display: do the program's main job, the silent refresh, and say where the picture went.
if build/dorvane /g; then
    echo "No display found: refreshed the wallpaper silently; the picture is $(pwd)/build/dorvane.bmp"
else
    echo "No display found: the silent refresh could not compose or write $(pwd)/build/dorvane.bmp" >&2
    exit 1
fi
