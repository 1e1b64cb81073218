#!/usr/bin/env bash
# Installs what is missing, builds the program, its GPU plug-in and the sample game data, and runs
# corvane with the given flags (on the sample game data unless --game_data_root names another folder).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
cd "$here/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target corvane ferrogpu corvane_sample_assets
exec build/bin/corvane "$@"
