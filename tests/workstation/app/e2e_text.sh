#!/usr/bin/env bash
# End to end in a terminal: ql470dos /t in tmux (80x25) against metersim on a
# pseudo-terminal. Usage: e2e_text.sh QL470DOS METERSIM CASE
#   connect   the status line names the simulator's meter
#   settings  the settings dialog changes the baud rate; Exit writes comm.cfg
#   noconnect with /n the status line keeps its first text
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
  waitFor "Trying to connect to a Morva 47x using COM1 at 4800 baud" 10 ||
    waitFor "Communication problems" 10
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
*)
  echo "unknown case $case"; exit 2
  ;;
esac
echo "ok: $case"
