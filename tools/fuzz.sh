#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/, then runs each libFuzzer target for the given number of seconds (default 30),
# from the seed corpora in tests/fuzz/corpus and, for bitmaps, the bitmap suite.
#   bash tools/fuzz.sh 3600           fuzz for an hour a target, the targets side by side
#   bash tools/fuzz.sh --tests 30     first run the whole test suite under the sanitizers
#   bash tools/fuzz.sh --tests 0      the suite under the sanitizers, and no fuzzing
# FUZZ_JOBS sets how many targets fuzz at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
run_tests=0
if [ "${1:-}" = --tests ]; then run_tests=1; shift; fi
seconds=${1:-30}
build=build-sanitize

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVALS_SANITIZE=address,undefined -DQUORVALS_FUZZERS=ON -DQUORVALS_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

if ((run_tests)); then
    LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0 \
        ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
fi

# libFuzzer reads -max_total_time=0 as no limit at all.
if [ "$seconds" -eq 0 ]; then exit 0; fi

suite=tests/data/bmpsuite
targets=(score_file integer_text answer_text bmp wmf emf word_list anki_fields anki_package
    mnemosyne_cards)

# Each target fuzzes on one core, so they run side by side, by default as many as there are cores.
jobs=${FUZZ_JOBS:-$(nproc)}
fuzz_one() {
    local target=$1 corpus=$build/corpus/$1 extra=()
    mkdir -p "$corpus"
    if [ "$target" = bmp ] && [ -d "$suite" ]; then extra=("$suite/g" "$suite/q" "$suite/b"); fi
    local status=0
    "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=1048576 \
        -print_final_stats=1 -artifact_prefix="$build/" "$corpus" "tests/fuzz/corpus/$target" \
        "${extra[@]}" >"$build/$target.log" 2>&1 || status=$?
    echo "$status" >"$build/$target.status"
}

echo "fuzzing ${targets[*]} for ${seconds}s each, $jobs at a time"
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    rm -f "$build/$target.status"
    fuzz_one "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
    echo "fuzzing $target:"
    log=$build/$target.log
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" || true
    if [ "$(cat "$build/$target.status" 2>/dev/null || echo 1)" -ne 0 ]; then
        tail -n 40 "$log"
        echo "fuzzing $target found a failure; the input is in $build/"
        failed=1
    fi
done
exit "$failed"
