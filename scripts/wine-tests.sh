#!/usr/bin/env bash
# Cross-compiles the Windows platform layer and its tests with mingw-w64 into build-wine/ and
# runs them under Wine, headless, in a throw-away Wine prefix inside that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh

BUILD=build-wine
if ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
    echo "wine-tests.sh: x86_64-w64-mingw32-g++ is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DDORVANE_WINE_TESTS=ON \
    -DDORVANE_WINEPREFIX="$PWD/$BUILD/wineprefix" --no-warn-unused-cli >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

wine_session "$PWD/$BUILD"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
