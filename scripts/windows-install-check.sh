#!/usr/bin/env bash
# Checks the Windows installer as a user (or an administrator deploying it) would, under Wine in
# a fresh prefix on a virtual X display: a silent installation with both refreshes chosen puts
# the program, the Start-menu entry, the uninstall entry, the Run value and the scheduled task in
# place; the installed `dorvane.exe /g` writes its picture and the registry values over a WebP, a
# TIFF and an SVG wallpaper; an unreadable picture leaves its reason in dorvane.log; a program
# folder the user cannot write sends the picture to %LOCALAPPDATA%\dorvane; the silent
# uninstallation removes what the installer made and keeps the settings and pictures.
# Usage: scripts/windows-install-check.sh [build-windows/Dorvane-<version>-win64.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh
installer=$(realpath "${1:-$(ls build-windows/Dorvane-*-win64.exe | tail -n 1)}")

tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    chmod -R u+w "$tmp" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
display=""
for n in $(seq 140 180); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=":$n"
        break
    fi
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
wine_session "$tmp" "$display"
trap cleanup EXIT

failures=0
check() { # check TEXT COMMAND...: runs the command, says ok or FAILED with the text
    if "${@:2}" >/dev/null 2>&1; then echo "ok      $1"; else echo "FAILED  $1"; failures=$((failures + 1)); fi
}
reg_value() { # reg_value KEY NAME: the value's data as reg prints it
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
desktop='HKCU\Control Panel\Desktop'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dorvane'
users=$WINEPREFIX/drive_c/users/$(whoami)
programs=$users/AppData/Local/Programs/Dorvane
task=$WINEPREFIX/drive_c/windows/system32/tasks/Dorvane\ daily\ refresh

echo "== silent installation with both refreshes: $installer"
wine "$installer" /S /LOGON /DAILY
check "the program and its files" test -f "$programs/dorvane.exe" -a -f "$programs/deutsch.lng" \
    -a -d "$programs/translations" -a -d "$programs/holidays"
check "the Start-menu entry" test -f "$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Dorvane.lnk"
check "the uninstall entry" test -n "$(reg_value "$uninstall_key" UninstallString)"
echo "        Run value: $(reg_value "$run_key" Dorvane)"
check "the Run value runs dorvane.exe /g" test "$(reg_value "$run_key" Dorvane)" = \
    "\"C:\\users\\$(whoami)\\AppData\\Local\\Programs\\Dorvane\\dorvane.exe\" /g"
check "the scheduled task" test -f "$task"
[ -f "$task" ] && grep -o '<StartWhenAvailable>[a-z]*</StartWhenAvailable>' "$task" | sed 's/^/        task: /'

# refresh PICTURE: "Set Wallpaper" over the picture, as the log-on entry runs it.
refresh() {
    wine reg add "$desktop" /v Wallpaper /d "$1" /f >/dev/null
    wine "$programs/dorvane.exe" /g
}
# Pictures of the screen's size, each with its own colour at the bottom left.
convert -size 1280x800 gradient:'#204080'-'#e0a040' "$tmp/pic.webp"
convert -size 1280x800 gradient:'#208040'-'#40e0e0' -compress lzw "$tmp/pic.tif"
printf '%s' '<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="800">' \
    '<rect width="1280" height="800" fill="#c02040"/></svg>' >"$tmp/pic.svg"
for picture in pic.webp pic.tif pic.svg; do
    rm -f "$programs/dorvane.bmp"
    windows_path="Z:${tmp//\//\\}\\$picture"
    set +e
    refresh "$windows_path"
    status=$?
    set -e
    check "$picture: dorvane.exe /g ends with 0" test $status -eq 0
    check "$picture: dorvane.bmp beside the program" test -s "$programs/dorvane.bmp"
    check "$picture: Original-Wallpaper is the picture" test "$(reg_value "$desktop" Original-Wallpaper)" = "$windows_path"
    echo "        Wallpaper: $(reg_value "$desktop" Wallpaper)"
    [ -s "$programs/dorvane.bmp" ] &&
        echo "        dorvane.bmp $(identify -format '%wx%h' "$programs/dorvane.bmp"), bottom left:" \
            "$(convert "$programs/dorvane.bmp" -crop 1x1+10+790 txt:- | grep -o '#[0-9A-F]\{6\}'), picture:" \
            "$(convert "$tmp/$picture" -crop 1x1+10+790 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1)"
done
[ -f "$programs/dorvane.log" ] && sed 's/^/        dorvane.log: /' "$programs/dorvane.log"

echo "== an unreadable picture"
printf '\0\0\0\x18ftypheic\0\0\0\0mif1heic' >"$tmp/photo.heic"
set +e
refresh "Z:${tmp//\//\\}\\photo.heic"
status=$?
set -e
check "dorvane.exe /g ends with 1" test $status -eq 1
check "dorvane.log names the file and the reason" grep -q 'photo.heic (HEIF is not supported by this build)' "$programs/dorvane.log"
tail -n 1 "$programs/dorvane.log" | sed 's/^/        dorvane.log: /'

echo "== a program folder the user cannot write (as under Program Files)"
if [ "$(id -u)" = 0 ]; then
    echo "skipped: root writes every folder"
else
locked=$tmp/locked
mkdir -p "$locked"
cp "$programs/dorvane.exe" "$locked/"
chmod 555 "$locked"
wine reg add "$desktop" /v Wallpaper /d "Z:${tmp//\//\\}\\pic.webp" /f >/dev/null
wine "$locked/dorvane.exe" /g || true
check "dorvane.bmp in %LOCALAPPDATA%\\dorvane" test -s "$users/AppData/Local/dorvane/dorvane.bmp"
echo "        Wallpaper: $(reg_value "$desktop" Wallpaper)"
fi

refresh "Z:${tmp//\//\\}\\pic.webp" # the picture the desktop shows at the uninstallation
echo "== silent uninstallation"
# The uninstaller runs on from a copy of itself in the temporary folder and the first one ends at
# once (the Wine server of the session stays, so it cannot be waited for).
wine "$programs/uninstall.exe" /S
for _ in $(seq 120); do
    [ -e "$programs/uninstall.exe" ] || break
    sleep 0.5
done
sleep 2
check "the program is gone" test ! -e "$programs/dorvane.exe" -a ! -e "$programs/uninstall.exe" -a ! -e "$programs/translations"
check "the Start-menu entry is gone" test ! -e "$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Dorvane.lnk"
check "the uninstall entry is gone" test -z "$(reg_value "$uninstall_key" DisplayName)"
check "the Run value is gone" test -z "$(reg_value "$run_key" Dorvane)"
check "the task is gone" test ! -e "$task"
check "the settings stay" test -n "$(reg_value "$desktop" Original-Wallpaper)"
check "the picture and the log stay" test -f "$programs/dorvane.bmp" -a -f "$programs/dorvane.log"
echo "== $failures failed"
[ $failures -eq 0 ]
