#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the fuzz harnesses with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/ and runs each one's smoke test
# (its seed corpus, then CORVANE_FUZZ_SECONDS seconds of new inputs).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
"$here/build.sh"
cd "$here/../build"
ctest --output-on-failure -j "$(nproc)"

cd "$here/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target corvane_fuzzers
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j "$(nproc)"
