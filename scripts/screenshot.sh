#!/usr/bin/env bash
# Starts Dorvane on a virtual X display (1280 x 1024) with fresh settings and saves a picture of
# its main window as docs/mainwindow.png; the Windows build (a .exe) runs under Wine, in a fresh
# Wine prefix, and goes to docs/mainwindow-windows.png.
# Usage: scripts/screenshot.sh [path/to/dorvane | path/to/dorvane.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh
root=$(pwd)
bin=$(realpath "${1:-build/dorvane}")
out="$root/docs/mainwindow.png"

tmp=$(mktemp -d)
windows=0
if [[ $bin == *.exe ]]; then
    windows=1
    out="$root/docs/mainwindow-windows.png"
fi
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

display=""
for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=":$n"
        break
    fi
done
[ -n "$display" ] || { echo "screenshot.sh: no free X display number" >&2; exit 1; }

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done

# Fresh settings and no holiday file: the window as a new user first sees it.
mkdir -p "$tmp/config" "$tmp/data"
run=(env QT_QPA_PLATFORM=xcb "$bin")
if [ $windows = 1 ]; then
    wine_session "$tmp" "$display" # the settings live in this new prefix's registry
    trap cleanup EXIT                # which stops the Wine server too
    run=(env -u QT_QPA_PLATFORM wine "$bin")
fi
(cd "$tmp" && exec env DISPLAY="$display" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
    XDG_CURRENT_DESKTOP= "${run[@]}") >"$tmp/dorvane.log" 2>&1 &
app_pid=$!

# Wait for the mapped main window, then grab it by its id (import alone would wait for a click
# when the name is not there yet).
for _ in $(seq 300); do # Wine takes some seconds to start
    win=$(DISPLAY="$display" xwininfo -name Dorvane 2>/dev/null | awk '/Window id:/ {print $4}' || true)
    if [ -n "$win" ]; then
        sleep 1 # let the first paint finish
        DISPLAY="$display" import -window "$win" "$out"
        echo "screenshot.sh: wrote $out"
        exit 0
    fi
    kill -0 "$app_pid" 2>/dev/null || { cat "$tmp/dorvane.log" >&2; exit 1; }
    sleep 0.1
done
echo "screenshot.sh: the main window did not appear" >&2
cat "$tmp/dorvane.log" >&2
exit 1
