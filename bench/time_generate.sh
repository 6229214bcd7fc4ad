#!/usr/bin/env bash
# Times the whole silent refresh, "dorvane /g", on an offscreen screen over a screen-sized
# 24-bit BMP picture, at 1920 x 1080 and at 3840 x 2160, then over a JPEG photo of 3840 x 2160
# (the pictures desktops mostly show; no goal of its own), in the same run beside
#  - the floor (dorvane_floor: a bare Qt process that reads the same picture, draws a hundred
#    numbers and writes the image),
#  - the one-line ImageMagick script a user would write instead (three months of text annotated
#    onto the picture, written as a BMP);
# and the window's start-up to its first paint (dorvane_window_start) beside a bare Qt Widgets
# window of the same size (dorvane_window_floor) and, to tell Qt's share, that window with one
# label and one editable combo box (dorvane_window_text_floor). Prints medians, peak memory
# and ratios.
# Goals: "dorvane /g" at most 1.0 x the floor and at least 1.5 x faster than the one-liner at
# both sizes; its peak memory at 3840 x 2160 at most the floor's plus two screen images; the
# window at most 2.0 x its floor.
# Given a second build folder (an earlier version of the program), its "dorvane /g" and window
# are timed in the same loops, each run beside the others, so that a change is measured against
# what it changed in one run.
# Usage: bench/time_generate.sh [build folder, default build] [runs, default 20] [earlier build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-20}
before=${3:+$(realpath "$3")}
for program in dorvane bench/dorvane_floor bench/dorvane_window_start bench/dorvane_window_floor \
    bench/dorvane_window_text_floor; do
    [ -x "$build/$program" ] || {
        echo "time_generate.sh: build $(basename "$program") in $build first" >&2
        exit 1
    }
done
for program in dorvane bench/dorvane_window_start; do
    [ -z "$before" ] || [ -x "$before/$program" ] || {
        echo "time_generate.sh: build $(basename "$program") in $before first" >&2
        exit 1
    }
done
# ImageMagick's own program, not a wrapper that may stand in front of it.
magick=$(command -v convert-im6.q16 || command -v convert)
font=$(fc-match -f '%{file}' 'Liberation Sans' 2>/dev/null || true)
[ -f "$font" ] || font=$(find /usr/share/fonts -name 'LiberationSans-Regular.ttf' | head -n 1)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/runtime" "$tmp/work"
chmod 700 "$tmp/runtime"
export XDG_RUNTIME_DIR="$tmp/runtime"
unset DISPLAY WAYLAND_DISPLAY KDE_SESSION_VERSION SWAYSOCK
# A GNOME session showing the picture, its settings in a key file of each screen size's own
# config folder: the refresh takes the picture and hands its result over as on that desktop,
# and this machine's own settings stay untouched.
export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile
# "hdays.txt" is read from the working folder: none here.
cd "$tmp/work"

# The one-liner's text (given inline: Debian's ImageMagick policy refuses "@file" arguments): three months of day numbers, seven to a line.
for month in November December January; do
    echo "$month"
    for day in $(seq 1 31); do
        printf '%3d' "$day"
        [ $((day % 7)) -eq 0 ] && echo
    done
    printf '\n\n'
done >"$tmp/three-months.txt"

now() { date +%s%N; }
# Microseconds of one run of the command; its output goes to a log.
time_one() {
    local start end
    start=$(now)
    "$@" >>"$tmp/log" 2>&1 || true
    end=$(now)
    echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) / 1000 }'; }
# Peak resident memory of one run, in MiB.
peak() {
    /usr/bin/time -f '%M' -o "$tmp/peak" "$@" >>"$tmp/log" 2>&1 || true
    tail -n 1 "$tmp/peak" | awk '{ printf "%.1f", $1 / 1024 }'
}

# Sets up a home for one screen size and kind of picture (bmp or jpg): screen, picture,
# settings; the program copied into it, since "dorvane.bmp" is written beside the program.
setup() {
    local w=$1 h=$2 kind=$3 home="$tmp/$1x$2$3"
    mkdir -p "$home/bin" "$home/before" "$home/config/dorvane" "$home/data"
    cp "$build/dorvane" "$home/bin/dorvane"
    [ -z "$before" ] || cp "$before/dorvane" "$home/before/dorvane"
    cat >"$home/screen.json" <<JSON
{"screens": [{"name": "s", "x": 0, "y": 0, "width": $w, "height": $h,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
    if [ "$kind" = jpg ]; then
        # A photo's detail, the same in every run: its decoding costs what a photo's does.
        "$magick" -seed 7 -size "${w}x$h" plasma:fractal -quality 90 "$home/picture.jpg"
    else
        "$magick" -size "${w}x$h" gradient:navy-orange -type TrueColor "BMP3:$home/picture.bmp"
    fi
    printf '[General]\nWallpaper=%s\n' "$home/picture.$kind" >"$home/config/dorvane/dorvane.ini"
    XDG_CONFIG_HOME="$home/config" gsettings set org.gnome.desktop.background picture-uri \
        "file://$home/picture.$kind"
}

# The environment of one screen size, as the start of a command.
in_home() {
    local home=$1
    echo env "QT_QPA_PLATFORM=offscreen:configfile=$home/screen.json" \
        "XDG_CONFIG_HOME=$home/config" "XDG_DATA_HOME=$home/data"
}

refresh_size() {
    local w=$1 h=$2 kind=${3:-bmp} home="$tmp/$1x$2${3:-bmp}"
    setup "$w" "$h" "$kind"
    local g f b=() picture="$home/picture.$kind"
    read -r -a g <<<"$(in_home "$home") $home/bin/dorvane /g"
    [ -z "$before" ] || read -r -a b <<<"$(in_home "$home") $home/before/dorvane /g"
    read -r -a f <<<"$(in_home "$home") $build/bench/dorvane_floor $picture $home/floor.bmp"
    local c=("$magick" "$picture" -font "$font" -pointsize 16 -fill '#00ff00'
        -annotate "+$((w / 3 * 2))+10" "$(cat "$tmp/three-months.txt")" -define bmp:format=bmp4
        "$home/convert.bmp")
    # One warm-up each so that all find their libraries, fonts and the picture in the page cache.
    time_one "${g[@]}" >/dev/null
    time_one "${f[@]}" >/dev/null
    time_one "${c[@]}" >/dev/null
    [ -z "$before" ] || time_one "${b[@]}" >/dev/null
    [ -f "$home/bin/dorvane.bmp" ] && [ -f "$home/convert.bmp" ] || {
        echo "time_generate.sh: dorvane /g or the one-liner wrote no picture" >&2
        cat "$tmp/log" >&2
        exit 1
    }
    # Timed over the picture, not over a plain background.
    grep -qxF "Original-Wallpaper=$picture" "$home/config/dorvane/dorvane.ini" || {
        echo "time_generate.sh: dorvane /g did not take the picture" >&2
        exit 1
    }
    : >"$home/g.txt"
    : >"$home/f.txt"
    : >"$home/c.txt"
    : >"$home/b.txt"
    # Each timed run starts with no file left unwritten by the run before it (sync, untimed):
    # "dorvane /g" makes its file durable before it names it, and on ext4 that flush would
    # otherwise also write out the 8 MB or more that the floor and the one-liner left behind.
    for _ in $(seq "$runs"); do
        sync
        time_one "${g[@]}" >>"$home/g.txt"
        sync
        time_one "${f[@]}" >>"$home/f.txt"
        sync
        time_one "${c[@]}" >>"$home/c.txt"
        if [ -n "$before" ]; then
            sync
            time_one "${b[@]}" >>"$home/b.txt"
        fi
    done
    local gm fm cm gp fp cpk bm=0
    gm=$(median <"$home/g.txt")
    fm=$(median <"$home/f.txt")
    cm=$(median <"$home/c.txt")
    gp=$(peak "${g[@]}")
    fp=$(peak "${f[@]}")
    cpk=$(peak "${c[@]}")
    [ -z "$before" ] || bm=$(median <"$home/b.txt")
    awk -v w="$w" -v h="$h" -v kind="$kind" -v n="$runs" -v g="$gm" -v f="$fm" -v c="$cm" -v gp="$gp" \
        -v fp="$fp" -v cp="$cpk" -v b="$bm" 'BEGIN {
        screen = w * h * 4 / 1048576
        printf "%d x %d, %s picture, median of %d runs\n", w, h, kind, n
        printf "  dorvane /g         %8.1f ms   peak %6.1f MiB\n", g, gp
        printf "  floor              %8.1f ms   peak %6.1f MiB\n", f, fp
        printf "  convert one-liner  %8.1f ms   peak %6.1f MiB\n", c, cp
        if (b > 0) printf "  earlier dorvane /g %8.1f ms   (this one: %+.1f ms)\n", b, g - b
        # The goals are set over the BMP picture.
        bmp = kind == "bmp"
        printf "  /g / floor         %8.2f      %s\n", g / f, bmp ? "(goal: at most 1.0)" : ""
        printf "  convert / (/g)     %8.2f      %s\n", c / g, bmp ? "(goal: at least 1.5)" : ""
        printf "  peak /g - floor    %8.1f MiB  %s\n", gp - fp, !bmp ? "" : sprintf( \
            "(goal at 3840 x 2160: at most %.1f, two screen images)", 2 * screen)
    }'
}

window_start() {
    local home="$tmp/1920x1080bmp"
    local d f t e=()
    read -r -a d <<<"$(in_home "$home") $build/bench/dorvane_window_start"
    [ -z "$before" ] || read -r -a e <<<"$(in_home "$home") $before/bench/dorvane_window_start"
    read -r -a f <<<"$(in_home "$home") $build/bench/dorvane_window_floor"
    read -r -a t <<<"$(in_home "$home") $build/bench/dorvane_window_text_floor"
    time_one "${d[@]}" >/dev/null
    time_one "${f[@]}" >/dev/null
    time_one "${t[@]}" >/dev/null
    [ -z "$before" ] || time_one "${e[@]}" >/dev/null
    : >"$home/wd.txt"
    : >"$home/wf.txt"
    : >"$home/wt.txt"
    : >"$home/we.txt"
    for _ in $(seq "$runs"); do
        time_one "${d[@]}" >>"$home/wd.txt"
        time_one "${f[@]}" >>"$home/wf.txt"
        time_one "${t[@]}" >>"$home/wt.txt"
        [ -z "$before" ] || time_one "${e[@]}" >>"$home/we.txt"
    done
    local em=0
    [ -z "$before" ] || em=$(median <"$home/we.txt")
    awk -v n="$runs" -v d="$(median <"$home/wd.txt")" -v f="$(median <"$home/wf.txt")" \
        -v t="$(median <"$home/wt.txt")" -v e="$em" 'BEGIN {
        printf "window start-up to first paint, median of %d runs\n", n
        printf "  dorvane            %8.1f ms\n", d
        printf "  bare Qt window     %8.1f ms\n", f
        printf "  + label and box    %8.1f ms   (Qt\047s first text: %.2f x the bare window)\n", t, t / f
        if (e > 0) printf "  earlier dorvane    %8.1f ms   (this one: %+.1f ms)\n", e, d - e
        printf "  ratio              %8.2f      (goal: at most 2.0)\n", d / f
    }'
}

refresh_size 1920 1080
refresh_size 3840 2160
refresh_size 3840 2160 jpg
window_start
