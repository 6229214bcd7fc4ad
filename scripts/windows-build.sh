#!/usr/bin/env bash
# Builds Dorvane for 64-bit Windows on Debian 12: a static Qt base, cross-compiled with mingw-w64
# from Debian's own source package (Debian ships no Qt for Windows) with its image formats, SVG
# and libical, then dorvane.exe, its installer and the QtTest suites against it, and (unless
# --no-tests) runs those suites under Wine.
#
# Usage: scripts/windows-build.sh [--no-tests]
#   DORVANE_WINDOWS_CACHE  where the Qt build lives (default ~/.cache/dorvane-windows); kept
#                          between runs, so only the first run builds Qt (about 30 minutes)
#   DORVANE_WINDOWS_BUILD  build folder for Dorvane (default build-windows/ in the source tree)
#   JOBS                   parallel jobs (default: all cores)
# Each step writes its own log under <build folder>/logs and prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
. scripts/wine-env.sh

RUN_TESTS=1
for arg in "$@"; do
    case $arg in
    --no-tests) RUN_TESTS=0 ;;
    *)
        sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
        exit 2
        ;;
    esac
done

CACHE=${DORVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dorvane-windows}
BUILD=$(realpath -m "${DORVANE_WINDOWS_BUILD:-build-windows}")
JOBS=${JOBS:-$(nproc)}
LOGS=$BUILD/logs
mkdir -p "$CACHE" "$LOGS"

# The Windows Qt must be the same release as the host's Qt, whose tools (moc, rcc, uic) it uses.
QT_DEB_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
if [ -z "$QT_DEB_VERSION" ]; then
    echo "windows-build.sh: qt6-base-dev is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
QT_VERSION=${QT_DEB_VERSION%%+*}

for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres \
    cmake ninja patch dpkg-deb rsvg-convert icotool makensis; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "windows-build.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

total_start=$(date +%s)
# step NAME COMMAND...: runs COMMAND in a subshell that stops at its first failing command, with
# its output in logs/NAME.log; prints that log's path as it starts (a long step is followed with
# tail -f there) and its time as it ends.
step() {
    local name=$1 log="$LOGS/$1.log" start status
    start=$(date +%s)
    printf '== %-10s started %s, log: %s\n' "$name" "$(date +%H:%M:%S)" "$log"
    set +e
    (
        set -e
        "${@:2}"
    ) >"$log" 2>&1
    status=$?
    set -e
    if [ $status -eq 0 ]; then
        printf '== %-10s %4d s\n' "$name" $(($(date +%s) - start))
    else
        printf 'FAILED after %d s; the end of %s:\n' $(($(date +%s) - start)) "$log"
        tail -n 40 "$log" >&2
        exit 1
    fi
}

# --- Qt -------------------------------------------------------------------------------------

# apt-get with the machine's sources or, where they have no deb-src lines, with Debian's own for
# this call alone, from a private list folder in the cache: the machine's sources stay unchanged.
apt_sources() {
    if apt-get source --print-uris "qt6-base=$QT_DEB_VERSION" >/dev/null 2>&1; then
        apt-get "$@"
        return
    fi
    local aptdir=$CACHE/apt
    local apt=(apt-get -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
        -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache")
    if [ ! -f "$aptdir/lists/.updated" ]; then
        mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$aptdir/sources.list.d"
        cat >"$aptdir/sources.list.d/debian-src.sources" <<EOF
Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        "${apt[@]}" update
        touch "$aptdir/lists/.updated"
    fi
    "${apt[@]}" "$@"
}

# Downloads Debian's qt6-base source package.
fetch_qt() {
    rm -rf "$QT_WORK"
    mkdir -p "$QT_WORK/download"
    cd "$QT_WORK/download"
    apt_sources source --download-only "qt6-base=$QT_DEB_VERSION"
    # wintab.h and pktdef.h, which Debian's source leaves out, come from Wine's headers: the
    # package is only unpacked here, never installed.
    apt_sources download libwine-dev
    ls -l
}

# Unpacks the upstream tarball with the one Debian patch a Windows build needs (a Gui security
# fix); Debian's other patches are about Linux packaging.
unpack_qt() {
    cd "$QT_WORK"
    rm -rf src debian wine
    mkdir src
    tar -xf download/qt6-base_"${QT_DEB_VERSION%-*}".orig.tar.xz -C src --strip-components=1
    tar -xf download/qt6-base_"$QT_DEB_VERSION".debian.tar.xz
    patch -d src -p1 <debian/patches/cve-2023-32763.diff
    mkdir wine
    dpkg-deb -x download/libwine-dev_*.deb wine
    # Qt looks for the tablet headers in src/3rdparty/wintab; Wine's copies need two macros of
    # Wine's own headers, and Qt's tablet code the calling convention `API`.
    local wintab=src/src/3rdparty/wintab headers
    headers=$(dirname "$(find wine -name wintab.h | head -n 1)")
    mkdir -p "$wintab/wine"
    cp "$headers/wintab.h" "$headers/pktdef.h" "$wintab/wine/"
    for h in wintab.h pktdef.h; do
        cat >"$wintab/$h" <<EOF
// Stand-in for the header Debian's source leaves out: Wine's copy behind the macros it expects.
#pragma once
#include <windows.h>
#ifndef WINELIB_NAME_AW
#ifdef UNICODE
#define WINELIB_NAME_AW(func) func##W
#else
#define WINELIB_NAME_AW(func) func##A
#endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
#define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
#define API WINAPI
#endif
#include "wine/$h"
EOF
    done
}

configure_qt() {
    mkdir -p "$QT_WORK/build"
    cat >"$QT_WORK/mingw-posix.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
    cd "$QT_WORK/build"
    ../src/configure -prefix "$QT" -xplatform win32-g++ -qt-host-path /usr \
        -static -release -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-icu -no-pkg-config \
        -no-feature-vulkan -no-feature-sql -no-feature-printsupport -no-openssl \
        -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$QT_WORK/mingw-posix.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
}

build_qt() {
    cmake --build "$QT_WORK/build" --parallel "$JOBS"
}

install_qt() {
    cmake --install "$QT_WORK/build"
    touch "$QT/.dorvane-complete"
    rm -rf "$QT_WORK"
    du -sh "$QT"
}

# A run broken off (or failed) in the middle takes up after the last step it finished.
qt_step() {
    if [ -f "$QT_WORK/.$1-done" ]; then
        echo "== $1: done by an earlier run"
    else
        step "$1" "$2"
        [ ! -d "$QT_WORK" ] || touch "$QT_WORK/.$1-done"
    fi
}

# The installed static Qt for Windows, and its sources and build tree (removed once Qt is
# installed), named by the Qt version and the way it is built: a change of the options below
# builds a Qt of its own.
QT_BUILD_ID=$(declare -f unpack_qt configure_qt | md5sum | cut -c1-8)
QT=$CACHE/qt-$QT_DEB_VERSION-$QT_BUILD_ID
QT_WORK=$CACHE/work-$QT_BUILD_ID

if [ -f "$QT/.dorvane-complete" ]; then
    echo "== Qt $QT_VERSION for Windows: reusing $QT"
else
    echo "== Qt $QT_VERSION for Windows: building into $QT (the first run only)"
    qt_step qt-fetch fetch_qt
    qt_step qt-unpack unpack_qt
    qt_step qt-config configure_qt
    step qt-build build_qt # ninja itself goes on where it stopped
    step qt-install install_qt
fi
cd "$ROOT"

# --- Libraries beside Qt base -----------------------------------------------------------------

# fetch_unpack SOURCE BINARY [QT-MODULE]: Debian's upstream tarball of the source package, in the
# version of the installed binary package built from it, unpacked into src/ of the current
# folder. For a Qt module, a mirror without that tarball is made up for by Qt's own release.
fetch_unpack() {
    local version
    version=$(dpkg-query -W -f='${source:Version}' "$2")
    mkdir -p download src
    if ! (cd download && apt_sources source --download-only --tar-only "$1=$version"); then
        [ -n "${3:-}" ] || return 1
        (cd download && qt_release_tarball "$1" "$version" "$3")
    fi
    tar -xf download/"$1"_*.orig.tar.* -C src --strip-components=1
}

# qt_release_tarball SOURCE VERSION MODULE: Qt's release tarball of the module, saved under the
# name of Debian's upstream tarball of SOURCE=VERSION and taken only when it is that very file,
# by the SHA-256 that Debian's .dsc gives it (Debian ships Qt's tarball unchanged).
# DORVANE_QT_ARCHIVE stands in for Qt's archive address (a local copy: file:///folder).
qt_release_tarball() {
    local upstream=${2#*:} dsc sum name url got
    upstream=${upstream%-*}
    apt_sources source --download-only --dsc-only "$1=$2"
    dsc=$1_${2#*:}.dsc
    read -r sum name < <(awk '/^Checksums-Sha256:/ { f = 1; next } /^[^ ]/ { f = 0 }
        f && $3 ~ /\.orig\.tar\.[a-z0-9]+$/ { print $1, $3 }' "$dsc") || true
    if [ -z "$name" ]; then
        echo "$dsc names no upstream tarball with a SHA-256" >&2
        return 1
    fi
    upstream=${upstream%%[+~]*}
    url=${DORVANE_QT_ARCHIVE:-https://download.qt.io/archive/qt}/${upstream%.*}/$upstream/submodules/$3-everywhere-src-$upstream.tar.${name##*.tar.}
    echo "Debian's $name could not be fetched; trying $url"
    if ! curl --fail --location --silent --show-error --output "$name.part" "$url"; then
        echo "$url could not be fetched" >&2
        return 1
    fi
    got=$(sha256sum "$name.part" | cut -d' ' -f1)
    if [ "$got" != "$sum" ]; then
        rm -f "$name.part"
        echo "$url is not Debian's $name (SHA-256 $got, not $sum): not used" >&2
        return 1
    fi
    mv "$name.part" "$name"
    echo "$url is Debian's $name (SHA-256 $sum)"
}

# A Qt module built against the static Qt and installed into it; its plugins are linked into
# every program of the Qt module they extend.
build_qt_module() {
    "$QT/bin/qt-cmake" -S src -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$QT" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" "$@"
    cmake --build build --parallel "$JOBS"
    cmake --install build
}

# WebP, TIFF, TGA, WBMP and ICNS pictures, with the source's own copies of libwebp and libtiff.
imageformats() {
    fetch_unpack qt6-imageformats qt6-image-formats-plugins
    build_qt_module -DFEATURE_system_webp=OFF -DFEATURE_system_tiff=OFF -DFEATURE_jasper=OFF \
        -DFEATURE_mng=OFF
}

# SVG pictures.
svg() {
    fetch_unpack qt6-svg libqt6svg6 qtsvg
    build_qt_module
}

# iCalendar files, with libical's own time zone files (Windows has none it reads).
libical() {
    fetch_unpack libical3 libical-dev
    cmake -S src -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$QT" \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DSTATIC_ONLY=ON -DUSE_BUILTIN_TZDATA=ON -DWITH_CXX_BINDINGS=OFF -DICAL_GLIB=OFF \
        -DICAL_BUILD_DOCS=OFF -DGOBJECT_INTROSPECTION=OFF -DLIBICAL_BUILD_TESTING=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_ICU=ON
    cmake --build build --parallel "$JOBS"
    cmake --install build
    # Its headers import from a DLL unless told that the library is linked statically.
    sed -i 's/^Cflags: .*/& -DLIBICAL_ICAL_STATIC_DEFINE/' "$QT/lib/pkgconfig/libical.pc"
}

in_folder() {
    cd "$1"
    "$2"
}

# library NAME [optional]: runs the function NAME as a step in a work folder of its own, once:
# later runs find it installed in the Qt prefix. An optional one that fails leaves dorvane.exe
# without what it brings, and the run says so at its end.
MISSING=()
library() {
    local name=$1 work=$CACHE/work-$1 status
    if [ -f "$QT/.$name-complete" ]; then
        echo "== $name: installed in $QT by an earlier run"
        return
    fi
    rm -rf "$work"
    mkdir -p "$work"
    set +e
    (step "$name" in_folder "$work" "$name")
    status=$?
    set -e
    if [ $status -eq 0 ]; then
        touch "$QT/.$name-complete"
        rm -rf "$work"
    elif [ "${2:-}" = optional ]; then
        MISSING+=("$name")
    else
        exit 1
    fi
}

library libical
library imageformats
library svg optional
cd "$ROOT"

# --- Dorvane --------------------------------------------------------------------------------

# Qt's toolchain file points CMake at that Qt and hands the compilers over to the project's own
# mingw-w64 toolchain file; the prefix path lets pkg-config find libical there.
configure_dorvane() {
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$QT/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$QT" -DDORVANE_BENCH=OFF
}

build_dorvane() {
    cmake --build "$BUILD" --parallel "$JOBS"
    ls -l "$BUILD"/app/*.exe "$BUILD"/*.exe 2>/dev/null || true
}

# The installer, from the build folder: dorvane.exe, the language files, Qt's catalogues, the
# holiday sets and libical's time zones (dist/windows/dorvane.nsi says what it does).
make_installer() {
    local version
    version=$(sed -n 's/^project(Dorvane VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
    rm -f "$BUILD"/Dorvane-*-win64.exe
    makensis -V2 -DVERSION="$version" -DBUILD="$BUILD" -DZONEINFO="$QT/share/libical/zoneinfo" \
        -DOUTFILE="$BUILD/Dorvane-$version-win64.exe" "$ROOT/dist/windows/dorvane.nsi"
    ls -l "$BUILD"/Dorvane-*-win64.exe
}

step configure configure_dorvane
step build build_dorvane
step installer make_installer

# The suites run as ctest starts them on Linux, each through Wine (the toolchain names it), in
# one throw-away prefix inside the build folder.
run_tests() {
    ctest --test-dir "$BUILD" --output-on-failure --timeout 300 -j "$JOBS"
}

if [ "$RUN_TESTS" = 1 ]; then
    wine_session "$BUILD"
    step tests run_tests
fi
echo "== done in $(($(date +%s) - total_start)) s: $BUILD/dorvane.exe, $(ls "$BUILD"/Dorvane-*-win64.exe)"
if [ ${#MISSING[@]} -gt 0 ]; then
    echo "== built without ${MISSING[*]}: see the logs above" >&2
fi
