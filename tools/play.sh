#!/usr/bin/env bash
# Sets up, builds, and starts the quiz on a working copy of the sample deck in play/, so that
# playing never touches the tracked pictures. Scores carry over between runs. Builds in
# build-play/, apart from the tests' build/, so that neither script rebuilds what the other built.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh play
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DQUORVALS_TESTS=OFF -DQUORVALS_BENCHMARKS=OFF >/dev/null
cmake --build build-play --target quorvals -j"$(nproc)"

mkdir -p play
cp -n samples/deck/*.bmp play/
cd play
exec ../build-play/quorvals
