#!/usr/bin/env bash
# End to end in a terminal: ql470dos /t in tmux (80x25) against metersim on a
# pseudo-terminal. Usage: e2e_text.sh QL470DOS METERSIM CASE
#   connect   the status line names the simulator's meter
#   settings  the settings dialog changes the baud rate; Exit writes comm.cfg
#   noconnect with /n the status line keeps its first text
#   sigterm   SIGTERM while the comm.cfg read error is shown: ends within a second,
#             exit code 0, comm.cfg written, the terminal restored
#   ctrlc     Ctrl+C while that message is shown goes through Exit: exit code 0, comm.cfg written
#   noterminal /t with standard input and output not a terminal: a message, exit code 1
# Exit 77 (skipped) without tmux.
set -euo pipefail
ql470dos=$1 metersim=$2 case=$3
. "$(dirname "$0")/../../e2e_lib.sh"
need tmux
scratch "e2e-$case"
startMetersim --baud 9600
start() { inTmux "$work" "QL470_COM1=$work/com1 QL470_DRIVE_C=$work $ql470dos $*"; }

connected="Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped"
printf '0\r\n9600\r\n0\r\n' >"$work/comm.cfg"

case $case in
connect)
  start /t
  waitFor "$connected"
  keys M-f; waitFor "Exit"; keys x
  waitFor "EXITED 0"
  ;;
settings)
  start /t
  waitFor "$connected"
  keys M-c; waitFor "Settings"; keys s
  waitFor "Communication Settings"
  # The baud list is current with 9600 marked: up to 4800 and choose it; once it
  # shows as chosen, accept.
  keys Up Space
  waitFor "(*) 4800"
  keys Enter
  # The try with the new rate shows while it lasts (two unanswered "ID"s, about
  # 3.5 s), then fails: the simulator answers at 9600 only.
  waitFor "Trying to connect to a Morva 47x using COM1 at 4800 baud" 10
  waitFor "Communication problems" 20
  keys Escape
  waitGone "Communication problems"
  waitFor "No Communications Connection"
  keys M-f; waitFor "Exit"; keys x
  waitFor "EXITED 0"
  expected=$(printf '0\r\n4800\r\n0\r\n')
  [ "$(cat "$work/comm.cfg")" = "$expected" ] || { echo "comm.cfg:"; od -c "$work/comm.cfg"; exit 1; }
  ;;
noconnect)
  start /t /n
  waitFor "No Communcation Connection"
  sleep 2 # long enough for a connection to have shown, were one tried
  screen | grep -qF "No Communcation Connection"
  ! screen | grep -qF "Connected to"
  keys M-f; waitFor "Exit"; keys x
  waitFor "EXITED 0"
  ;;
sigterm | ctrlc)
  printf 'garbage\r\n' >"$work/comm.cfg"
  inTmux "$work" "QL470_COM1=$work/none QL470_DRIVE_C=$work $ql470dos /t /n" \
    "stty -a | tr ' ' '\n' | grep -x -- '-\?echo'"
  waitFor "Error reading from the comm.cfg file."
  if [ "$case" = sigterm ]; then
    pid=$(pgrep -P "$(tmux -L "$sock" display -p -t "$session" '#{pane_pid}')" -x ql470dos)
    kill -TERM "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
    ! kill -0 "$pid" 2>/dev/null || { echo "still running a second after SIGTERM"; screen; exit 1; }
  else
    keys C-c
  fi
  waitFor "EXITED 0" 5
  screen | grep -qx "echo" || { echo "terminal not restored"; screen; exit 1; }
  expected=$(printf '0\r\n1200\r\n0\r\n')
  [ "$(cat "$work/comm.cfg")" = "$expected" ] || { echo "comm.cfg:"; od -c "$work/comm.cfg"; exit 1; }
  ;;
noterminal)
  rc=0
  (cd "$work" && "$ql470dos" /t </dev/null >/dev/null 2>"$work/err.log") || rc=$?
  [ "$rc" = 1 ] || { echo "exit code $rc"; exit 1; }
  grep -q "no usable terminal" "$work/err.log" || { cat "$work/err.log"; exit 1; }
  ;;
*)
  echo "unknown case $case"; exit 2
  ;;
esac
echo "ok: $case"
