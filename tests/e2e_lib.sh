# Sourced by the end-to-end scripts (after their own `set -euo pipefail`): a
# scratch directory, metersim on a pseudo-terminal, the program under test in a
# tmux session of its own, polling what that session shows, and the cleanup of
# all of it when the script ends.

# need TOOL...: skip the test (exit 77) when a tool is missing.
need() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
  done
}

# scratch NAME: $work, a new directory, and $sock, this run's tmux socket;
# both go when the script ends, with every process that `track` was given.
scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/ql470-$1.XXXXXX")
  sock=ql470-$1-$$
  trap e2e_cleanup EXIT
}
e2e_pids=()
track() { e2e_pids+=("$1"); }
untrack() {
  local kept=() p
  for p in "${e2e_pids[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  e2e_pids=("${kept[@]}")
}
# stop PID: SIGTERM, then SIGKILL if it has not ended within 2 s (SDL turns
# SIGTERM into a quit request, which unsaved data answers with a question).
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 20); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
e2e_tmux=
e2e_cleanup() {
  [ -n "$e2e_tmux" ] && { tmux -L "$sock" kill-server 2>/dev/null || true; }
  local i
  # The last started first: the program before the simulator or screen it uses.
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do stop "${e2e_pids[i]}"; done
  [ -n "${work:-}" ] && { chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"; }
}

# startMetersim ARGS...: "$metersim" with its COM1 link at $work/com1 and ARGS
# (--baud and the like); $sim is its process. Returns once the link is there.
startMetersim() {
  "$metersim" --link "$work/com1" "$@" >"$work/metersim.log" 2>&1 &
  sim=$!
  track "$sim"
  for _ in $(seq 200); do [ -e "$work/com1" ] && break; sleep 0.05; done
  [ -e "$work/com1" ] || { echo "no link from metersim:"; cat "$work/metersim.log"; exit 1; }
}

# The tmux session that the helpers below act on.
session=e2e
# inTmux DIR COMMAND [AFTER]: run the shell command line COMMAND in a new 80x25
# session started in DIR, with TERM and QL470_SOUND set; when it ends the pane
# shows "EXITED <code>", runs AFTER and stays for 30 s to be read.
# The script's tmux server lives until the cleanup: a session that only waits
# holds it up. A server exits with its last session, and a client that starts
# the next session meanwhile meets it going away ("server exited unexpectedly").
inTmux() {
  if [ -z "$e2e_tmux" ]; then
    e2e_tmux=1
    tmux -L "$sock" -f /dev/null new-session -d -s holder -x 80 -y 25 "exec sleep 86400"
  fi
  tmux -L "$sock" new-session -d -s "$session" -x 80 -y 25 -c "$1" \
    "env TERM=xterm-256color QL470_SOUND=0 $2; echo EXITED \$?; ${3:+$3; }sleep 30"
}
screen() { tmux -L "$sock" capture-pane -p -t "$session" 2>/dev/null || true; }
keys() { tmux -L "$sock" send-keys -t "$session" "$@"; }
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
