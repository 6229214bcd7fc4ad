#!/usr/bin/env bash
# Cross-compiles the Windows platform layer and its tests with mingw-w64 into build-wine/ and
# runs them under Wine, headless, in a throw-away Wine prefix inside that folder.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build-wine
for tool in x86_64-w64-mingw32-g++ wine wineboot wineserver; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "wine-tests.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

export WINEPREFIX="$PWD/$BUILD/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No offer to install .NET or the browser engine, no menu entries in the user's home, no window
# system, a known code page.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="${HOME:-$PWD/$BUILD}"
export DISPLAY=
export WAYLAND_DISPLAY=
export LC_ALL=C.UTF-8 LANG=C.UTF-8

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DDORVANE_WINE_TESTS=ON \
    -DDORVANE_WINEPREFIX="$WINEPREFIX" --no-warn-unused-cli >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

# The prefix is made once and kept for later runs; one left half-made by a broken run is made
# again. Wine wants it to belong to the user running it.
ready="$WINEPREFIX/.dorvane-ready"
if [ ! -f "$ready" ] || [ ! -O "$WINEPREFIX" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    echo "== preparing the Wine prefix ($WINEPREFIX)"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$ready"
fi

# One Wine server for the whole run, so no test pays for starting it; stopped on every way out.
wineserver -p 2>/dev/null || true # one may be left from an interrupted run
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot </dev/null >/dev/null 2>&1

ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
