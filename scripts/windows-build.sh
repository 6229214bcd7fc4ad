#!/usr/bin/env bash
# Builds Dorvane for 64-bit Windows on Debian 12: a static Qt base, cross-compiled with mingw-w64
# from Debian's own source package (Debian ships no Qt for Windows), then dorvane.exe and the
# QtTest suites against it, and (unless --no-tests) runs those suites under Wine.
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
        sed -n '2,11s/^# \{0,1\}//p' "$0" >&2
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
QT=$CACHE/qt-$QT_DEB_VERSION # the installed static Qt for Windows
QT_WORK=$CACHE/work          # sources and build tree, removed once Qt is installed

for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix cmake ninja patch dpkg-deb; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "windows-build.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

total_start=$(date +%s)
# step NAME FUNCTION: runs FUNCTION in a subshell that stops at its first failing command, with
# its output in logs/NAME.log, and prints its time.
step() {
    local name=$1 log="$LOGS/$1.log" start status
    start=$(date +%s)
    printf '== %-10s ' "$name"
    set +e
    (
        set -e
        "$2"
    ) >"$log" 2>&1
    status=$?
    set -e
    if [ $status -eq 0 ]; then
        printf '%4d s   (%s)\n' $(($(date +%s) - start)) "$log"
    else
        printf 'FAILED after %d s; the end of %s:\n' $(($(date +%s) - start)) "$log"
        tail -n 40 "$log" >&2
        exit 1
    fi
}

# --- Qt -------------------------------------------------------------------------------------

# Downloads Debian's qt6-base source package. When the machine has no deb-src lines, apt gets
# them for this call alone, from a private list folder: the machine's own sources stay unchanged.
fetch_qt() {
    rm -rf "$QT_WORK"
    mkdir -p "$QT_WORK/download"
    cd "$QT_WORK/download"
    local apt=(apt-get)
    if ! apt-get source --print-uris "qt6-base=$QT_DEB_VERSION" >/dev/null 2>&1; then
        local aptdir=$QT_WORK/apt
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
        apt=(apt-get -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
            -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache")
        "${apt[@]}" update
    fi
    "${apt[@]}" source --download-only "qt6-base=$QT_DEB_VERSION"
    # wintab.h and pktdef.h, which Debian's source leaves out, come from Wine's headers: the
    # package is only unpacked here, never installed.
    "${apt[@]}" download libwine-dev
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
        -no-feature-vulkan -no-feature-sql -no-feature-network -no-feature-printsupport \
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

# --- Dorvane --------------------------------------------------------------------------------

# Qt's toolchain file points CMake at that Qt and hands the compilers over to the project's own
# mingw-w64 toolchain file.
configure_dorvane() {
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$QT/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DDORVANE_BENCH=OFF
}

build_dorvane() {
    cmake --build "$BUILD" --parallel "$JOBS"
    ls -l "$BUILD"/app/*.exe "$BUILD"/*.exe 2>/dev/null || true
}

step configure configure_dorvane
step build build_dorvane

# The suites run as ctest starts them on Linux, each through Wine (the toolchain names it), in
# one throw-away prefix inside the build folder.
run_tests() {
    ctest --test-dir "$BUILD" --output-on-failure --timeout 300 -j "$JOBS"
}

if [ "$RUN_TESTS" = 1 ]; then
    wine_session "$BUILD"
    step tests run_tests
fi
echo "== done in $(($(date +%s) - total_start)) s: $BUILD/dorvane.exe"
