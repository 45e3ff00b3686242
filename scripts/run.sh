#!/usr/bin/env bash
# Set-up, build, then ql470dos in this terminal (text mode), talking to the meter
# simulator on a pseudo-terminal. Runs in build/run so that comm.cfg and trend.tmp
# stay out of the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
bash scripts/build.sh build

scratch=$root/build/run
mkdir -p "$scratch"
link=$scratch/com1
rm -f "$link"
"$root/build/tools/metersim/metersim" --link "$link" --baud 9600 >"$scratch/metersim.log" 2>&1 &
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
