#!/usr/bin/env bash
# Checks the program as it is installed: installs the build into a temporary prefix, runs the
# installed "dorvane /g" as an unprivileged user who may not write to that prefix, validates the
# desktop entries, the metainfo and the systemd units, and builds and lists the Debian package.
# Usage: scripts/install-check.sh [build folder]   (run as root, as ./test.sh does in CI; as
# another user the run happens as that user, with the prefix made read-only)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
id=org.example.Dorvane
check_user=dorvane-check

tmp=$(mktemp -d)
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    chmod -R u+w "$tmp" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "install-check.sh: $*" >&2
    exit 1
}
# A check that cannot run here: said and passed over on a developer's machine, a failure in CI,
# where scripts/install-deps.sh has to have installed what it needs.
unchecked() {
    [ -z "${CI:-}" ] || fail "$* (CI has to have it: scripts/install-deps.sh)"
    echo "   $*"
}

echo "-- installing into a temporary prefix"
prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
chmod 755 "$tmp"

echo "-- desktop entries, metainfo, systemd units"
desktop-file-validate "$prefix/share/applications/$id.desktop" \
    "$prefix/share/dorvane/autostart/$id.Refresh.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
if command -v systemd-analyze >/dev/null 2>&1; then
    runtime=$tmp/runtime
    mkdir -m 700 "$runtime"
    if out=$(cd "$prefix/lib/systemd/user" && XDG_RUNTIME_DIR=$runtime \
        MANPATH=$prefix/share/man systemd-analyze --user verify \
        dorvane-refresh.timer dorvane-refresh.service 2>&1) && [ -z "$out" ]; then
        :
    elif grep -q "Failed to initialize manager" <<<"$out"; then
        unchecked "systemd-analyze does not run here, units not verified: $out"
    else
        # A misspelt key is only a warning to systemd, and the unit quietly does less.
        fail "systemd-analyze verify: $out"
    fi
else
    unchecked "systemd-analyze is not installed, units not verified"
fi

echo "-- the installed dorvane /g as an unprivileged user"
home=$tmp/home
mkdir -p "$home/.config/dorvane"
# A stored language, for the normal start below.
printf '[General]\nCalendar-Language=Deutsch\n' >"$home/.config/dorvane/dorvane.ini"
if [ "$(id -u)" -eq 0 ]; then
    id -u "$check_user" >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$check_user"
    chown -R "$check_user:" "$home"
    as_user=(runuser -u "$check_user" --)
else
    chmod -R a-w "$prefix"
    as_user=()
fi
# No desktop runs here: a stand-in feh takes the picture, as a bare X11 root window would (a
# refresh that reaches no desktop fails).
mkdir -p "$tmp/desk"
printf '#!/bin/sh\nexit 0\n' >"$tmp/desk/feh"
chmod 755 "$tmp/desk" "$tmp/desk/feh"
as_user+=(env -i "HOME=$home" "PATH=$tmp/desk:/usr/bin:/bin" "LANG=C.UTF-8"
    "XDG_RUNTIME_DIR=$home/runtime" "XDG_DATA_DIRS=/usr/share")
"${as_user[@]}" mkdir -m 700 "$home/runtime"
[ ! -w "$prefix/bin" ] || [ "$(id -u)" -eq 0 ] || fail "the prefix is writable"

(cd "$home" && "${as_user[@]}" "$prefix/bin/dorvane" /g) 2>"$tmp/stderr" ||
    fail "dorvane /g failed: $(cat "$tmp/stderr")"
picture=$home/.local/share/dorvane/dorvane.bmp
[ "$(head -c 2 "$picture" 2>/dev/null)" = "BM" ] || fail "no picture in $picture"
[ ! -e "$prefix/bin/dorvane.bmp" ] || fail "a picture was written into the prefix"
grep -qx "Wallpaper=$picture" "$home/.config/dorvane/dorvane.ini" ||
    fail "the settings do not name $picture: $(cat "$home/.config/dorvane/dorvane.ini")"
echo "   picture $(stat -c %s "$picture") bytes in the user's data folder, settings written"

# The normal start offers the installed languages and loads the stored one; the file is opened.
lang=$prefix/share/dorvane/lang
inotifywait -q -m -e open --format %f "$lang" >"$tmp/opened" 2>/dev/null &
watch_pid=$!
sleep 0.5
(cd "$home" && exec "${as_user[@]}" QT_QPA_PLATFORM=offscreen "$prefix/bin/dorvane") \
    2>"$tmp/app-stderr" &
app_pid=$!
for _ in $(seq 100); do
    grep -qx deutsch.lng "$tmp/opened" && break
    sleep 0.1
done
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
kill "$watch_pid" 2>/dev/null || true
wait "$watch_pid" 2>/dev/null || true
grep -qx deutsch.lng "$tmp/opened" || fail "the stored language was not loaded from $lang"
echo "   the stored language Deutsch loaded from $lang"

echo "-- Debian package"
rm -f "$build"/dorvane_*.deb
(cd "$build" && cpack -G DEB >"$tmp/cpack.log" 2>&1) || fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(ls "$build"/dorvane_*_*.deb)
echo "   $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends
dpkg-deb -c "$deb"
# The names alone, whole also where they hold blanks.
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' >"$tmp/listed"
# Every installed file in the package, nothing else, and nothing of the build folder.
(cd "$prefix/.." && find usr -type f -o -type l | sed 's|^|./|' | sort) >"$tmp/installed"
sort -o "$tmp/listed" "$tmp/listed"
diff -u "$tmp/installed" "$tmp/listed" || fail "the package differs from the installation"
! dpkg-deb --fsys-tarfile "$deb" | tar -xO | grep -qa "$build" ||
    fail "the package names the build folder"
echo "install-check.sh: all checks passed"
