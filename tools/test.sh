#!/usr/bin/env bash
# Sets up, builds, and runs every test: first the whole suite built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer and each fuzzer for 30 seconds, then the same
# suite in the ordinary build: unit and window tests, the end-to-end run under a real X server,
# the bitmap suite, and the benchmark at a small size.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build -j"$(nproc)"

bash tools/fuzz.sh --tests 30

ctest --test-dir build --output-on-failure -j"$(nproc)"
