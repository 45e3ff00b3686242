#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang and runs each for SECONDS
# (default 60) over its corpus under tests/fuzz/corpus/<name>, if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DQL470_FUZZ=ON -DQL470_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
list=build-fuzz/fuzzers.txt
[ -s "$list" ] || { echo "no fuzz targets"; exit 0; }
status=0
while read -r exe; do
  [ -n "$exe" ] || continue
  name=$(basename "$exe")
  work=$(mktemp -d)
  corpus=$PWD/tests/fuzz/corpus/$name
  dirs=("$work")
  [ -d "$corpus" ] && dirs+=("$corpus")
  echo "fuzzing $name for ${seconds}s"
  if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "$exe" -max_total_time="$seconds" \
          -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "${dirs[@]}" \
          >"$work/log" 2>&1); then
    echo "fuzzer $name failed:"; tail -n 60 "$work/log"; status=1
  fi
  rm -rf "$work"
done <"$list"
exit $status
