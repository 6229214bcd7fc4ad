#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz/ with clang (build folder build-fuzz/) and runs
# each for a while, starting from its seeds in tests/fuzz/corpus/<name>/.
#
#   scripts/fuzz.sh                 every harness for 20 s (the smoke run of ./test.sh)
#   scripts/fuzz.sh 300             every harness for five minutes
#   scripts/fuzz.sh 3600 settings   one harness for an hour
#
# Inputs that add coverage go to build-fuzz/corpus/<name>/ (the seeds in the repository stay
# as they are); a failing input is kept as build-fuzz/crashes/<name>-crash-*. Its log is
# build-fuzz/fuzz_<name>.log. Exit code 1 when any harness failed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(settings holidays language picture)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${harnesses[@]/#/fuzz_}"

mkdir -p build-fuzz/crashes
# The harnesses write their inputs to files; in memory that costs no disk syncs.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
status=0
for name in "${harnesses[@]}"; do
    found=build-fuzz/corpus/$name
    mkdir -p "$found"
    log=build-fuzz/fuzz_$name.log
    # A picture may ask for up to the loader's 1 GB limit; a single input may take a while
    # under the sanitizers, but not half a minute.
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build-fuzz/tests/fuzz/fuzz_$name" "$found" "tests/fuzz/corpus/$name" \
        -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
        -artifact_prefix="build-fuzz/crashes/$name-" -print_final_stats=1 >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
        echo "fuzz_$name: ${seconds} s, ${runs:-?} inputs, ${cov:-cov: ?}, no failure"
    else
        status=1
        echo "fuzz_$name FAILED (log $log):"
        grep -E 'ERROR|property broken|SUMMARY|Test unit written' "$log" | head -20 || true
    fi
done
exit $status
