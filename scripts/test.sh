#!/usr/bin/env bash
# Set-up, build and the whole test suite: once plain, once with ASan and UBSan, then the
# fuzz targets for a bounded time each (QL470_FUZZ_SECONDS, default 60). Every stage runs
# even when one before it failed; a closing summary gives each stage's counts, and the exit
# code is 0 only when all of them passed (a skipped test is named there but fails nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

status=0
summary=()

# suite LABEL DIR BUILD-OPTIONS... : build into DIR, run its ctest, and add its counts to the
# summary (tests passed, failed, and skipped or disabled).
suite() {
  local label=$1 dir=$2
  shift 2
  if ! bash scripts/build.sh "$dir" "$@"; then
    summary+=("$label: the build failed")
    status=1
    return
  fi
  local log=$dir/ctest.log rc=0
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$(nproc)") 2>&1 |
    tee "$log" || rc=$?
  local total failed skipped
  total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \((Skipped|Disabled)\)$' "$log" || true)
  if [ -z "$total" ]; then
    summary+=("$label: ctest gave no result (exit code $rc)")
    status=1
    return
  fi
  summary+=("$label: $((total - failed - skipped)) of $total passed, $failed failed, $skipped skipped")
  # ctest's lists of the tests that failed or did not run, each with its status.
  if ((failed + skipped > 0)); then
    summary+=("$(grep -E '^[[:space:]]*[0-9]+ - .* \([A-Za-z ]+\)$' "$log" | sed 's/^[[:space:]]*/    /')")
  fi
  if ((rc != 0 || failed != 0)); then status=1; fi
}

# Headers and sources of the house include one another one way only.
if python3 scripts/include_cycles.py; then
  summary+=("include check: no cycle, no upward include")
else
  summary+=("include check: FAILED (see its list above)")
  status=1
fi

suite "tests, plain" build -DQL470_WERROR=ON
suite "tests under ASan and UBSan" build-asan -DQL470_WERROR=ON -DQL470_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug
fuzz_rc=0
bash scripts/fuzz.sh "${QL470_FUZZ_SECONDS:-60}" || fuzz_rc=$?
if [ -s build-fuzz/summary.txt ]; then
  mapfile -t -O "${#summary[@]}" summary <build-fuzz/summary.txt
else
  summary+=("fuzzing: no result (exit code $fuzz_rc)")
fi
((fuzz_rc == 0)) || status=1

echo
echo "==== summary ===="
printf '%s\n' "${summary[@]}"
if ((status == 0)); then echo "all passed"; else echo "FAILED"; fi
exit $status
