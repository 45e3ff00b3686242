#!/usr/bin/env bash
# The workstation on its real screens against the paced simulator:
#  - a trend recorded from 20 reading lines a second at 9600 baud for SECONDS (30)
#    in the terminal (ql470dos /t under tmux) and in the window (an Xvfb screen):
#    lines per second, CPU of the whole process (all threads, from /proc) per 1000
#    lines and as a share of a core, the largest lag of a PC stamp behind the meter
#    time a line carries, and whether every line came once and in order;
#  - Get picture at 19200 baud in the window, from the key that gives the command
#    to the picture read back from the window, as a ratio of the wire time.
# Usage: bench/screens.sh BUILD_DIR [SECONDS] (BUILD_DIR configured with -DQL470_BENCH=ON)
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-30}
ql470dos=$build/workstation/app/ql470dos
metersim=$build/tools/metersim/metersim
watch=$build/bench/bench_picture_watch
for t in tmux Xvfb xdotool; do command -v $t >/dev/null || { echo "$t missing"; exit 1; }; done
work=$(mktemp -d "${TMPDIR:-/tmp}/ql470-screens.XXXXXX")
sock=ql470-screens-$$
pids=()
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
tick=$(getconf CLK_TCK)

# cpuOf PID: user and system time of the whole process so far, in seconds.
cpuOf() { awk -v t="$tick" '{ sub(/^.*\) /, ""); print ($12 + $13) / t }' "/proc/$1/stat"; }
linesIn() { python3 -c "import sys; d=open(sys.argv[1],'rb').read(); print(d[47:].count(b'\n'))" "$1"; }
# waitFile PATH SECONDS
waitFile() { local d=$((SECONDS + $2)); while ((SECONDS < d)) && [ ! -e "$1" ]; do sleep 0.05; done; [ -e "$1" ]; }

startMeter() { # DIR BAUD ARGS...
  local dir=$1 baud=$2; shift 2
  "$metersim" --link "$dir/com1" --baud "$baud" "$@" >"$dir/metersim.log" 2>&1 &
  pids+=($!)
  waitFile "$dir/com1" 10
  printf '0\r\n%s\r\n0\r\n' "$baud" >"$dir/comm.cfg"
}

# record DIR PID: the trend from Trend - Start already given, SECONDS long.
record() {
  local dir=$1 pid=$2
  waitFile "$dir/trend.tmp" 10 || { echo "the trend did not start"; return 1; }
  sleep 1
  local c0 n0 t0 c1 n1 t1
  c0=$(cpuOf "$pid") n0=$(linesIn "$dir/trend.tmp") t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpuOf "$pid") n1=$(linesIn "$dir/trend.tmp") t1=$(date +%s.%N)
  kill -TERM "$pid" # completes the recording
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  python3 - "$dir/trend.tmp" "$c0" "$c1" "$n0" "$n1" "$t0" "$t1" <<'PY'
import re, sys
path, c0, c1, n0, n1, t0, t1 = sys.argv[1], *map(float, sys.argv[2:])
lines = open(path, "rb").read()[47:].decode("latin-1").split("\n")[:-1]
sec = lambda s: int(s[0:2]) * 3600 + int(s[3:5]) * 60 + int(s[6:8])
steps, lag, early, start = [], 0, 0, None
for l in lines:
    m = re.fullmatch(r"(\d\d:\d\d:\d\d) ( (\d\d:\d\d:\d\d)  )?([+-]\d\.\d{4}) V DC", l)
    if not m:
        sys.exit(f"not a reading line: {l!r}")
    steps.append(round((float(m.group(4)) - 1.2345) / 0.01) % 50)
    start = sec(m.group(1)) if start is None else start
    if m.group(3):
        late = (sec(m.group(1)) - sec(m.group(3))) % 86400
        # Lines the meter sent before Trend - Start waited in the port's buffer.
        if (start - sec(m.group(3))) % 86400 < 43200 and sec(m.group(3)) != start:
            early += 1
        else:
            lag = max(lag, late)
broken = sum(1 for a, b in zip(steps, steps[1:]) if b != (a + 1) % 50)
n, cpu, wall = n1 - n0, c1 - c0, t1 - t0
print(f"  {n / wall:.1f} lines/s, CPU {cpu * 1000 / max(n, 1):.3f} s per 1000 lines "
      f"({100 * cpu / wall:.2f} % of a core), largest lag {lag} s "
      f"(not counting {early} lines sent before the start), "
      f"{len(lines)} lines, {'every line once and in order' if broken == 0 else f'{broken} gaps or repeats'}")
PY
}

echo "trend, terminal (tmux, 80 by 25), $seconds s:"
dir=$work/text; mkdir -p "$dir"
startMeter "$dir" 9600 --trend 50
tmux -L "$sock" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$dir" \
  "echo \$\$ >$dir/pid; exec env TERM=xterm-256color QL470_SOUND=0 QL470_COM1=$dir/com1 QL470_DRIVE_C=$dir $ql470dos /t"
waitFile "$dir/pid" 10
pid=$(cat "$dir/pid")
d=$((SECONDS + 20))
until tmux -L "$sock" capture-pane -p -t bench | grep -q "Trend is Stopped"; do
  ((SECONDS < d)) || { echo "not connected"; exit 1; }; sleep 0.1
done
tmux -L "$sock" send-keys -t bench M-t; sleep 0.5; tmux -L "$sock" send-keys -t bench s
record "$dir" "$pid"
tmux -L "$sock" kill-server 2>/dev/null || true

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"

# window DIR: ql470dos in a window on the Xvfb screen; $pid, $wid.
window() {
  (cd "$1" && exec env QL470_SOUND=0 QL470_COM1="$1/com1" QL470_DRIVE_C="$1" "$ql470dos" \
    </dev/null >"$1/app.log" 2>&1) &
  pid=$!
  pids+=("$pid")
  wid=
  local d=$((SECONDS + 15))
  while ((SECONDS < d)) && [ -z "$wid" ]; do
    wid=$(xdotool search --pid "$pid" --name "Quillon 470" 2>/dev/null | head -1 || true)
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "no window"; cat "$1/app.log"; exit 1; }
  sleep 3 # connected
}

echo "trend, window (Xvfb), $seconds s:"
dir=$work/window; mkdir -p "$dir"
startMeter "$dir" 9600 --trend 50
window "$dir"
xdotool key --window "$wid" alt+t; sleep 0.5; xdotool key --window "$wid" s
record "$dir" "$pid"

echo "Get picture, window (Xvfb), 19200 baud:"
for run in 1 2 3; do
  dir=$work/picture$run; mkdir -p "$dir"
  startMeter "$dir" 19200
  window "$dir"
  xdotool key --window "$wid" alt+p; sleep 0.5
  "$watch" "$wid" >"$dir/seen" &
  w=$!
  sleep 0.2
  t0=$(date +%s.%N)
  xdotool key --window "$wid" g
  wait "$w" || { echo "  no picture seen"; exit 1; }
  python3 -c "
import sys
t0, t1 = float(sys.argv[1]), float(sys.argv[2])
wire = (5 + 2 + 7215) * 10 / 19200
print(f'  run $run: command to picture on screen {t1 - t0:.3f} s, wire {wire:.3f} s, ratio {(t1 - t0) / wire:.4f}')
" "$t0" "$(cat "$dir/seen")"
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
done
