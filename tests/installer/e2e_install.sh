#!/usr/bin/env bash
# End to end in a terminal: the built install in tmux (80x25), the distribution
# set mapped as A: and a scratch tree as C:. Installs into a typed directory and
# finds the four files byte-identical; then types destinations full of shell
# syntax and finds that nothing but the copy happened.
# Usage: e2e_install.sh DISTRIBUTION_DIR. Exit 77 (skipped) without tmux.
set -euo pipefail
dist=$1
. "$(dirname "$0")/../e2e_lib.sh"
need tmux
[ -x "$dist/install" ] || { echo "no distribution set in $dist"; exit 1; }

scratch install-e2e
mkdir -p "$work/c" "$work/run"
files="ql470dos.exe ql470dos.dat comm.cfg readme.txt"

run=0
start() {
  ((run > 0)) && tmux -L "$sock" kill-session -t "$session" 2>/dev/null || true
  run=$((run + 1)) session=e2e$run
  # As from a console login: no graphical session; the program alone talks.
  inTmux "$work/run" "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR \
    QL470_DRIVE_A=$dist QL470_DRIVE_C=$work/c $dist/install 2>$work/stderr$run"
  waitFor "Destination directory:"
}
# install TEXT: type TEXT as the destination and choose Install.
install() {
  start
  keys -l "$1"
  keys Tab Enter
}
sameFiles() {
  for f in $files; do
    cmp "$dist/$f" "$1/$f" || { echo "$f differs in $1"; exit 1; }
  done
  [ "$(ls -A "$1" | wc -l)" -eq 4 ] || { echo "more than the four files in $1:"; ls -A "$1"; exit 1; }
}

# 1. A plain destination, typed without the drive: C:\ql470.
install '\ql470'
waitFor "installation completed"
keys Enter
waitFor "EXITED 0"
sameFiles "$work/c/ql470"
[ ! -s "$work/stderr$run" ] || { echo "on standard error:"; cat "$work/stderr$run"; exit 1; }
echo "ok: installed into C:\\ql470, nothing on standard error"

# 2. Shell syntax. Names DOS forbids (quotes, ";") and blanks get the message
# and create nothing; the rest is the literal name of a directory.
for text in 'x";touch${IFS}MARK;"' 'a & touch MARK' '$(touch MARK)' '`touch MARK`' 'a;touch${IFS}MARK'; do
  install "$text"
  waitFor "Error finding or creating the directory"
  keys Enter Tab Enter # OK, then Cancel
  waitFor "EXITED 0"
done
odd='$(touch${IFS}MARK)&`touch${IFS}MARK2`'"'q'"
install "\\$odd"
waitFor "installation completed"
keys Enter
waitFor "EXITED 0"
[ -d "$work/c/$odd" ] || { echo "no directory of the literal name"; ls -A "$work/c"; exit 1; }
sameFiles "$work/c/$odd"
marks=$(find "$work" / -xdev -maxdepth 1 \( -name MARK -o -name MARK2 \) 2>/dev/null; find "$work" \( -name MARK -o -name MARK2 \))
[ -z "$marks" ] || { echo "an injected command ran: $marks"; exit 1; }
[ "$(ls -A "$work/c" | sort | tr '\n' ' ')" = "$(printf '%s\n' "$odd" ql470 | sort | tr '\n' ' ')" ] ||
  { echo "C: holds more than the two installations:"; ls -A "$work/c"; exit 1; }
echo "ok: shell syntax stayed text"
