#!/usr/bin/env bash
# Times the whole silent refresh, "dorvane /g", on a 1920 x 1080 offscreen screen over a
# 1920 x 1080 picture, beside the floor (dorvane_floor: a bare Qt process that reads the same
# picture, draws a hundred numbers and writes the image), in the same run. Prints the median of
# each and their ratio; the goal is a ratio of at most 1.5.
# Usage: bench/time_generate.sh [build folder, default build] [runs, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-20}
[ -x "$build/dorvane" ] && [ -x "$build/bench/dorvane_floor" ] || {
    echo "time_generate.sh: build dorvane and dorvane_floor in $build first" >&2
    exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin" "$tmp/config/dorvane" "$tmp/data" "$tmp/work" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp "$build/dorvane" "$tmp/bin/dorvane"
cat >"$tmp/screen.json" <<JSON
{"screens": [{"name": "s", "x": 0, "y": 0, "width": 1920, "height": 1080,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
convert -size 1920x1080 gradient:navy-orange -type TrueColor "BMP3:$tmp/picture.bmp"
printf '[General]\nWallpaper=%s\n' "$tmp/picture.bmp" >"$tmp/config/dorvane/dorvane.ini"

export QT_QPA_PLATFORM="offscreen:configfile=$tmp/screen.json"
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime"
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP KDE_SESSION_VERSION SWAYSOCK
cd "$tmp/work"

now() { date +%s%N; }
# Milliseconds of one run of the command; its output goes to a log.
time_one() {
    local start end
    start=$(now)
    "$@" >>"$tmp/log" 2>&1 || true
    end=$(now)
    echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) / 1000 }'; }

# One warm-up each so that both find the libraries and fonts in the page cache.
time_one "$tmp/bin/dorvane" /g >/dev/null
time_one "$build/bench/dorvane_floor" "$tmp/picture.bmp" "$tmp/floor.bmp" >/dev/null
[ -f "$tmp/bin/dorvane.bmp" ] || { echo "time_generate.sh: dorvane /g wrote no picture" >&2; cat "$tmp/log" >&2; exit 1; }

: >"$tmp/g.txt"
: >"$tmp/f.txt"
for _ in $(seq "$runs"); do
    time_one "$tmp/bin/dorvane" /g >>"$tmp/g.txt"
    time_one "$build/bench/dorvane_floor" "$tmp/picture.bmp" "$tmp/floor.bmp" >>"$tmp/f.txt"
done
g=$(median <"$tmp/g.txt")
f=$(median <"$tmp/f.txt")
awk -v g="$g" -v f="$f" -v n="$runs" 'BEGIN {
    printf "dorvane /g    %8.1f ms (median of %d)\n", g, n
    printf "floor         %8.1f ms (median of %d)\n", f, n
    printf "ratio         %8.2f (goal: at most 1.5)\n", g / f
}'
