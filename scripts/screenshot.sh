#!/usr/bin/env bash
# Starts Dorvane on a virtual X display (1280 x 1024) with fresh settings over a generated
# landscape picture and saves pictures of its main window: docs/mainwindow.png in the built-in
# English and docs/mainwindow-deutsch.png in German on a German system. The Windows build (a
# .exe) runs under Wine, in a fresh Wine prefix, and goes to docs/mainwindow-windows.png; the
# installer beside it (Dorvane-<version>-win64.exe), where there is one, to
# docs/installer-windows.png, on the page with the refresh choices, and is cancelled there.
# Usage: scripts/screenshot.sh [path/to/dorvane | path/to/dorvane.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh
root=$(pwd)
bin=$(realpath "${1:-build/dorvane}")

tmp=$(mktemp -d)
windows=0
[[ $bin == *.exe ]] && windows=1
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

# A landscape at dusk: sky, sun, two ranges of hills and a lake.
picture="$tmp/landscape.bmp"
convert -size 1280x1024 gradient:'#1d3f7a'-'#f2b36b' \
    -fill '#ffe7a8' -draw 'circle 380,610 380,668' \
    -fill '#4b5d7a' -draw 'path "M 0,690 C 220,560 420,600 640,650 C 860,700 1050,560 1280,620 L 1280,1024 L 0,1024 Z"' \
    -fill '#2c4a36' -draw 'path "M 0,780 C 300,690 520,760 760,740 C 980,720 1120,680 1280,720 L 1280,1024 L 0,1024 Z"' \
    -fill '#3d6f9a' -draw 'path "M 0,880 C 400,850 900,860 1280,875 L 1280,1024 L 0,1024 Z"' \
    -blur 0x1.2 -type TrueColor "BMP3:$picture"

# shoot LANGUAGE LOCALE OUTPUT: the window as a user of the locale sees it after choosing the
# language.
shoot() {
    local language=$1 locale=$2 out=$3
    local home="$tmp/${language//[^A-Za-z0-9]/_}" # Wine takes no "<" in a prefix's path
    mkdir -p "$home/config/dorvane" "$home/data"
    # A calendar large enough to read in the preview, in the sky.
    printf '[General]\nWallpaper=%s\nCalendar-Language=%s\n%s\n' "$picture" "$language" \
        'Calendar-Font=DejaVu Sans
Calendar-Font-Size=24
Calendar-FontStyle= fsBold
CalendarLeft=820
CalendarTop=40
Calendar-Style=0' >"$home/config/dorvane/dorvane.ini"
    local run=(env QT_QPA_PLATFORM=xcb "$bin")
    if [ $windows = 1 ]; then
        wine_session "$home" "$display" # the settings live in this new prefix's registry
        trap cleanup EXIT                 # which stops the Wine server too
        run=(env -u QT_QPA_PLATFORM wine "$bin")
        # The same settings as values of the registry key, the picture by its Windows path.
        local name value
        while IFS='=' read -r name value; do
            [ "$name" = Wallpaper ] && value="Z:${value//\//\\}"
            [ "$name" = "[General]" ] && continue
            wine reg add 'HKCU\Control Panel\Desktop' /v "$name" /t REG_SZ /d "$value" /f >/dev/null
        done <"$home/config/dorvane/dorvane.ini"
    fi
    (cd "$home" && exec env DISPLAY="$display" \
        XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CURRENT_DESKTOP= \
        LANG="$locale" LC_ALL="$locale" LANGUAGE= "${run[@]}") >"$home/dorvane.log" 2>&1 &
    app_pid=$!
    # Wait for the mapped main window, then grab it by its id (import alone would wait for a
    # click when the name is not there yet).
    for _ in $(seq 300); do # Wine takes some seconds to start
        win=$(DISPLAY="$display" xwininfo -name Dorvane 2>/dev/null |
            awk '/Window id:/ {print $4}' || true)
        if [ -n "$win" ]; then
            sleep 1 # let the first paint finish
            DISPLAY="$display" import -window "$win" "$out"
            echo "screenshot.sh: wrote $out"
            kill "$app_pid" 2>/dev/null || true
            wait "$app_pid" 2>/dev/null || true
            app_pid=""
            return 0
        fi
        kill -0 "$app_pid" 2>/dev/null || { cat "$home/dorvane.log" >&2; exit 1; }
        sleep 0.1
    done
    echo "screenshot.sh: the main window did not appear" >&2
    cat "$home/dorvane.log" >&2
    exit 1
}

# The window named NAME, once mapped (Wine takes some seconds to start a program).
window_named() {
    local win
    for _ in $(seq 300); do
        win=$(DISPLAY="$display" xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$win" ] && { echo "$win"; return 0; }
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# settle WINDOW OUT [BEFORE]: the window's picture once it has stopped changing (and differs
# from the picture BEFORE, taken before a key press).
settle() {
    local last="$tmp/last.png"
    rm -f "$last"
    for _ in $(seq 100); do
        sleep 0.3
        DISPLAY="$display" import -window "$1" "$2"
        if [ -f "$last" ] && [ "$(compare -metric AE "$2" "$last" null: 2>&1)" = 0 ] &&
            { [ -z "${3:-}" ] || [ "$(compare -metric AE "$2" "$3" null: 2>&1)" != 0 ]; }; then
            return 0
        fi
        cp "$2" "$last"
    done
    echo "screenshot.sh: the window did not settle" >&2
    return 1
}

# shoot_installer INSTALLER OUTPUT: the installer's page with the two refresh choices, reached
# from the folder page by its Next button (Enter); then cancelled, before anything is installed.
shoot_installer() {
    local log="$tmp/installer.log" win
    (cd "$tmp" && exec wine "$1") >"$log" 2>&1 &
    app_pid=$!
    win=$(window_named "Dorvane Setup") || {
        echo "screenshot.sh: the installer's window did not appear" >&2
        cat "$log" >&2
        exit 1
    }
    settle "$win" "$tmp/folder-page.png"
    DISPLAY="$display" xdotool windowfocus "$win" key Return
    settle "$win" "$2" "$tmp/folder-page.png"
    echo "screenshot.sh: wrote $2"
    # Cancel, and Yes (its default button) in the box that asks whether to quit.
    DISPLAY="$display" xdotool key Escape
    local box=""
    for _ in $(seq 100); do
        box=$(DISPLAY="$display" xdotool search --onlyvisible --name "Dorvane Setup" 2>/dev/null |
            grep -vx "$win" | head -n 1 || true)
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || { echo "screenshot.sh: the installer did not ask whether to quit" >&2; exit 1; }
    DISPLAY="$display" xdotool windowfocus "$box" key Return
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        echo "screenshot.sh: the installer did not quit when cancelled" >&2
        exit 1
    fi
    app_pid=""
    if [ -e "$WINEPREFIX/drive_c/users/$(whoami)/AppData/Local/Programs/Dorvane" ]; then
        echo "screenshot.sh: the cancelled installer left the program folder behind" >&2
        exit 1
    fi
}

if [ $windows = 1 ]; then
    shoot "< Default >" C.UTF-8 "$root/docs/mainwindow-windows.png"
    # The installer beside the program, in the same fresh prefix (nothing gets installed).
    installer=$(ls "$(dirname "$bin")"/Dorvane-*-win64.exe 2>/dev/null | tail -n 1 || true)
    [ -z "$installer" ] || shoot_installer "$installer" "$root/docs/installer-windows.png"
else
    shoot "< Default >" C.UTF-8 "$root/docs/mainwindow.png"
    shoot "Deutsch" de_DE.UTF-8 "$root/docs/mainwindow-deutsch.png"
fi
