#!/usr/bin/env bash
# Sets up, builds, and runs every test: the unit and window tests, the end-to-end run under a
# real X server, the bitmap suite, and the benchmark at a small size; then all of them again
# under the sanitizers, and each fuzzer for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzzers.
bash tools/fuzz.sh --tests 30
