#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the installed program
# and its Debian package, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Windows platform layer under Wine.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

JOBS=$(nproc)
status=0

echo "== build (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$JOBS" || status=1
echo "== installed program and Debian package"
scripts/install-check.sh build || status=1

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORVANE_SANITIZE=ON \
    -DDORVANE_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS"
echo "== tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan-suppressions.txt" \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS" || status=1

echo "== fuzzers, a short smoke run each (build-fuzz/; scripts/fuzz.sh runs them longer)"
scripts/fuzz.sh 20 || status=1

if [ -f cmake/mingw-w64-x86_64.cmake ]; then
    echo "== Windows platform layer, cross-compiled, under Wine (build-wine/)"
    scripts/wine-tests.sh || status=1
fi

if [ $status -ne 0 ]; then
    echo "test.sh: some tests failed"
fi
exit $status
