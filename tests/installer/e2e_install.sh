#!/usr/bin/env bash
# End to end in a terminal: the built install in tmux (80x25), the distribution
# set mapped as A: and a scratch tree as C:. Installs into a typed directory and
# finds the four files byte-identical; then types destinations full of shell
# syntax and finds that nothing but the copy happened.
# Usage: e2e_install.sh DISTRIBUTION_DIR. Exit 77 (skipped) without tmux.
set -euo pipefail
dist=$1
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }
[ -x "$dist/install" ] || { echo "no distribution set in $dist"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ql470-install-e2e.XXXXXX")
sock=ql470-install-e2e-$$
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/c" "$work/run"
files="ql470dos.exe ql470dos.dat comm.cfg readme.txt"

run=0
screen() { tmux -L "$sock" capture-pane -p -t "e2e$run" 2>/dev/null || true; }
waitFor() {
  local deadline=$((SECONDS + ${2:-30}))
  while ((SECONDS < deadline)); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1"; echo "---- screen ----"; screen; return 1
}
keys() { tmux -L "$sock" send-keys -t "e2e$run" "$@"; }
start() {
  ((run > 0)) && tmux -L "$sock" kill-session -t "e2e$run" 2>/dev/null || true
  run=$((run + 1))
  tmux -L "$sock" -f /dev/null new-session -d -s "e2e$run" -x 80 -y 25 -c "$work/run" \
    "env TERM=xterm-256color QL470_DRIVE_A=$dist QL470_DRIVE_C=$work/c QL470_SOUND=0 $dist/install; echo EXITED \$?; sleep 30"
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
echo "ok: installed into C:\\ql470"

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
