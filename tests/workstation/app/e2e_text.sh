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
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ql470-e2e.XXXXXX")
sock=ql470-e2e-$$-$case
sim=
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  [ -n "$sim" ] && { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

"$metersim" --link "$work/com1" --baud 9600 >"$work/metersim.log" 2>&1 &
sim=$!
for _ in $(seq 200); do [ -e "$work/com1" ] && break; sleep 0.05; done
[ -e "$work/com1" ] || { cat "$work/metersim.log"; exit 1; }

screen() { tmux -L "$sock" capture-pane -p -t e2e 2>/dev/null || true; }
# waitFor TEXT [SECONDS]: poll the screen until TEXT shows.
waitFor() {
  local deadline=$((SECONDS + ${2:-30}))
  while ((SECONDS < deadline)); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1"; echo "---- screen ----"; screen; return 1
}
# waitGone TEXT [SECONDS]: poll until TEXT is off the screen.
waitGone() {
  local deadline=$((SECONDS + ${2:-30}))
  while ((SECONDS < deadline)); do
    if ! screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for the screen to lose: $1"; screen; return 1
}
keys() { tmux -L "$sock" send-keys -t e2e "$@"; }
start() {
  tmux -L "$sock" -f /dev/null new-session -d -s e2e -x 80 -y 25 -c "$work" \
    "env TERM=xterm-256color QL470_COM1=$work/com1 QL470_DRIVE_C=$work QL470_SOUND=0 $ql470dos $*; echo EXITED \$?; sleep 30"
}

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
  tmux -L "$sock" -f /dev/null new-session -d -s e2e -x 80 -y 25 -c "$work" \
    "env TERM=xterm-256color QL470_COM1=$work/none QL470_DRIVE_C=$work QL470_SOUND=0 $ql470dos /t /n; echo EXITED \$?; stty -a | tr ' ' '\n' | grep -x -- '-\?echo'; sleep 30"
  waitFor "Error reading from the comm.cfg file."
  if [ "$case" = sigterm ]; then
    pid=$(pgrep -P "$(tmux -L "$sock" display -p -t e2e '#{pane_pid}')" -x ql470dos)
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
