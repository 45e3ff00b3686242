#!/usr/bin/env bash
# Set-up, build and the whole test suite: once plain, once with ASan and UBSan, then the
# fuzz targets for a bounded time each (QL470_FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DQL470_WERROR=ON
python3 scripts/include_cycles.py
(cd build && ctest --output-on-failure -j "$(nproc)")
bash scripts/build.sh build-asan -DQL470_WERROR=ON -DQL470_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$(nproc)")
bash scripts/fuzz.sh "${QL470_FUZZ_SECONDS:-60}"
