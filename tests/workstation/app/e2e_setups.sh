#!/usr/bin/env bash
# End to end in a terminal: the setup commands of ql470dos /t in tmux (80x25)
# against metersim, whose setups are written out to memory-N.bin.
# Usage: e2e_setups.sh QL470DOS METERSIM CASE
#   getsend   Get the present setup shows it decoded; Send stores it into memory 4
#   saveopen  Get, Save As a .47c, Send into memory 4, reopen the .47c
# Exit 77 (skipped) without tmux.
set -euo pipefail
ql470dos=$1 metersim=$2 case=$3
. "$(dirname "$0")/../../e2e_lib.sh"
need tmux
scratch "e2e-setup-$case"
mkdir "$work/mem"
startMetersim --baud 9600 --memories "$work/mem"
for _ in $(seq 200); do [ -e "$work/mem/memory-7.bin" ] && break; sleep 0.05; done

# typeName NAME: replace the file name field's "*.47c" by NAME and accept.
typeName() { for _ in 1 2 3 4 5 6 7 8; do keys BSpace; done; keys "$1" Enter; }
start() { inTmux "$work" "QL470_COM1=$work/com1 QL470_DRIVE_C=$work $ql470dos $*"; }
# The simulator's present setup as the window shows it.
expectPresentSetup() {
  waitFor "Present Configuration"
  waitFor "Function: OFF"
  waitFor "Primary Reading: Hz"
  waitFor "Function Range: 30V AC"
  waitFor "Positive Threshold: 3200.00V"
  waitFor "Negative Threshold: -3200.00V"
  waitFor "Autorange: Manual"
  waitFor "Beeper: Enable"
  waitFor "Time Setting: 2 µs"
}
getPresentSetup() {
  keys M-s; waitFor "Send setup"; keys g
  waitFor "Setup to read from the meter:"
  waitFor "(*) Present setup"
  keys Enter
  waitGone "Setup to read from the meter:"
  expectPresentSetup
  waitFor "$connected"
}
# Send the shown setup into memory 4: down from Memory 1 to Memory 4, mark it, accept.
sendToMemory4() {
  keys M-s; waitFor "Send setup"; keys s
  waitFor "Meter memory to store it in:"
  keys Down Down Down Space
  waitFor "(*) Memory 4"
  keys Enter
  waitFor "Configuration has been sent successfully."
  keys Enter
  waitGone "Configuration has been sent successfully."
  cmp "$work/mem/memory-4.bin" "$1" || { echo "memory 4 differs from $1"; exit 1; }
}
quit() {
  keys M-f; waitFor "Exit"; keys x
  # An unsaved setup: do not save.
  if waitFor "Do you want to save" 3 >/dev/null 2>&1; then keys Right Enter; fi
  waitFor "EXITED 0"
}

connected="Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped"
printf '0\r\n9600\r\n0\r\n' >"$work/comm.cfg"

case $case in
getsend)
  start /t
  waitFor "$connected"
  getPresentSetup
  cmp -s "$work/mem/memory-4.bin" "$work/mem/memory-0.bin" && { echo "memory 4 already holds it"; exit 1; }
  sendToMemory4 "$work/mem/memory-0.bin"
  expectPresentSetup # the shown setup stays
  # A stored setup is named in the title.
  keys M-s; waitFor "Send setup"; keys g
  waitFor "Setup to read from the meter:"
  keys Down Space
  waitFor "(*) Memory 1"
  keys Enter
  if waitFor "Do you want to save" 5 >/dev/null 2>&1; then keys Right Enter; fi
  waitFor "Configuration 1 - MEMORY 1"
  quit
  ;;
saveopen)
  start /t
  waitFor "$connected"
  getPresentSetup
  keys M-f; waitFor "Save As"; keys a
  waitFor "File name:"
  typeName bench.47c
  for _ in $(seq 100); do [ -s "$work/bench.47c" ] && break; sleep 0.1; done
  waitFor "Quillon 470 - bench.47c"
  [ "$(stat -c %s "$work/bench.47c")" = 211 ] || { echo "bench.47c is not 211 bytes"; exit 1; }
  tail -c 176 "$work/bench.47c" >"$work/bench.block"
  cmp "$work/bench.block" "$work/mem/memory-0.bin"
  sendToMemory4 "$work/bench.block"
  # Reopen the file: the same texts, under its name.
  keys M-f; waitFor "Open"; keys o
  waitFor "File name:"
  typeName bench.47c
  waitFor "Quillon 470 - BENCH.47C"
  waitFor "Configuration  - PRESENT SETUP"
  for t in "Function: OFF" "Primary Reading: Hz" "Function Range: 30V AC" \
           "Positive Threshold: 3200.00V" "Autorange: Manual" "Time Setting: 2 µs"; do
    waitFor "$t"
  done
  quit
  ;;
*)
  echo "unknown case $case"; exit 2
  ;;
esac
echo "ok: $case"
