#!/usr/bin/env bash
# Set-up, build, then ql470dos in this terminal (text mode), talking to the meter
# simulator on a pseudo-terminal. Runs in build/run so that comm.cfg and trend.tmp
# stay out of the source tree. The simulator sends a reading line every TREND_MS
# milliseconds (default 1000), as a meter with its trend output on; TREND_MS=0
# starts it silent. Arguments go to ql470dos (e.g. /n).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
bash scripts/build.sh build

scratch=$root/build/run
mkdir -p "$scratch"
link=$scratch/com1
rm -f "$link"
trend_ms=${TREND_MS:-1000}
[[ $trend_ms =~ ^[0-9]+$ ]] || { echo "TREND_MS must be a number of milliseconds (0: no reading lines)" >&2; exit 2; }
sim_args=(--link "$link" --baud 9600)
trend_ms=$((10#$trend_ms))
((trend_ms > 0)) && sim_args+=(--trend "$trend_ms")
"$root/build/tools/metersim/metersim" "${sim_args[@]}" >"$scratch/metersim.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  [ -e "$link" ] && break
  kill -0 "$sim" 2>/dev/null || { cat "$scratch/metersim.log" >&2; exit 1; }
  sleep 0.05
done

# The simulator answers at 9600 baud on COM1; a first start finds it there at once.
# (Other saved settings make the workstation search all ports, parities and rates.)
[ -e "$scratch/comm.cfg" ] || printf '0\r\n9600\r\n0\r\n' >"$scratch/comm.cfg"

cd "$scratch"
QL470_COM1=$link QL470_DRIVE_C=$scratch "$root/build/workstation/app/ql470dos" /t "$@"
