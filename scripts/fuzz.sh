#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang and runs each for SECONDS
# (default 60) over its corpus under tests/fuzz/corpus/<name>, if there is one. Ends with a
# line for each target, its runs and findings, also kept in build-fuzz/summary.txt; the
# input of a finding stays in build-fuzz/findings/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DQL470_FUZZ=ON -DQL470_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
list=build-fuzz/fuzzers.txt
summary=build-fuzz/summary.txt
: >"$summary"
[ -s "$list" ] || { echo "no fuzz targets" | tee "$summary"; exit 0; }
status=0
while read -r exe; do
  [ -n "$exe" ] || continue
  name=$(basename "$exe")
  work=$(mktemp -d)
  findings=$PWD/build-fuzz/findings/$name
  rm -rf "$findings"
  mkdir -p "$findings"
  corpus=$PWD/tests/fuzz/corpus/$name
  dirs=("$work/corpus")
  mkdir "$work/corpus"
  [ -d "$corpus" ] && dirs+=("$corpus")
  echo "fuzzing $name for ${seconds}s"
  rc=0
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "$exe" -max_total_time="$seconds" \
     -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
     "${dirs[@]}" >"$work/log" 2>&1) || rc=$?
  # The runs: the final statistics, or the last status line when there are none.
  runs=$(sed -n 's/^stat::number_\(of_\)\{0,1\}executed_units: *\([0-9]*\).*/\2/p' "$work/log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]].*/\1/p' "$work/log" | tail -1)
  found=$(find "$findings" -type f | wc -l)
  plural=s; ((found == 1)) && plural=
  line="fuzz $name: ${runs:-0} runs in ${seconds}s, $found finding$plural"
  if ((rc != 0 || found > 0)); then
    echo "fuzzer $name failed (exit code $rc):"; tail -n 60 "$work/log"
    line="$line, FAILED (exit code $rc; inputs in $findings)"
    status=1
  else
    rmdir "$findings"
  fi
  echo "$line" >>"$summary"
  rm -rf "$work"
done <"$list"
echo "---- fuzzing ----"
cat "$summary"
exit $status
