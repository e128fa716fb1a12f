#!/usr/bin/env bash
# Sets up, builds, and starts the quiz on a working copy of the sample deck in play/, so that
# playing never touches the tracked pictures. Scores carry over between runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target quorvals -j"$(nproc)"

mkdir -p play
cp -n samples/deck/*.bmp play/
cd play
exec ../build/quorvals
