#!/usr/bin/env bash
# End to end, the picture in a window: ql470dos on an Xvfb screen gets the picture
# from metersim through its menu (keys sent with xdotool) and the picture window is
# saved as a PNG, in which the whole 240 by 200 picture must stand.
# Usage: e2e_picture_graphics.sh QL470DOS METERSIM CHECK.py OUT.png
# Exit 77 (skipped) without Xvfb, xdotool or python3-pil.
set -euo pipefail
ql470dos=$1 metersim=$2 check=$3 out=$4
python=/usr/bin/python3
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
"$python" -c "import PIL" 2>/dev/null || { echo "python3-pil missing: skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ql470-e2e-picgfx.XXXXXX")
sim= app= xvfb=
# stop PID: SIGTERM, then SIGKILL if it has not ended within 2 s (SDL turns SIGTERM
# into a quit request, which an unsaved picture answers with a question).
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 20); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  for p in $app $sim $xvfb; do stop "$p"; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display number of our own: the first free one from 90 on.
display=
for n in $(seq 90 130); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=$n; break; }
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.05; done
export DISPLAY=":$display"

"$metersim" --link "$work/com1" --baud 19200 >"$work/metersim.log" 2>&1 &
sim=$!
for _ in $(seq 200); do [ -e "$work/com1" ] && break; sleep 0.05; done
printf '0\r\n19200\r\n0\r\n' >"$work/comm.cfg"
mkdir -p "$(dirname "$out")"
rm -f "$out"
shot="$work/shot.png"

(cd "$work" && exec env QL470_SCREENSHOT="$shot" QL470_SOUND=0 QL470_COM1="$work/com1" \
  QL470_DRIVE_C="$work" "$ql470dos" </dev/null >"$work/app.log" 2>&1) &
app=$!

# waitStable SECONDS: until the screenshot has not changed for 2 s.
waitStable() {
  local deadline=$((SECONDS + $1)) last= stable=0 now
  while ((SECONDS < deadline)) && ((stable < 20)); do
    kill -0 "$app" 2>/dev/null || { echo "ql470dos ended:"; cat "$work/app.log"; exit 1; }
    now=$(md5sum <"$shot" 2>/dev/null || true)
    if [ -n "$now" ] && [ "$now" = "$last" ]; then stable=$((stable + 1)); else stable=0; last=$now; fi
    sleep 0.1
  done
}
deadline=$((SECONDS + 15)) wid=
while ((SECONDS < deadline)) && [ -z "$wid" ]; do
  wid=$(xdotool search --name "Quillon 470" 2>/dev/null | head -1 || true)
  sleep 0.1
done
[ -n "$wid" ] || { echo "no window:"; cat "$work/app.log"; exit 1; }
waitStable 20 # the main window, connected
xdotool key --window "$wid" alt+p
sleep 0.5
xdotool key --window "$wid" g
# 7215 bytes at 19200 baud (3.8 s), then the picture window.
deadline=$((SECONDS + 40))
while ((SECONDS < deadline)); do
  kill -0 "$app" 2>/dev/null || { echo "ql470dos ended:"; cat "$work/app.log"; exit 1; }
  cp "$shot" "$work/now.png" 2>/dev/null || true
  if "$python" "$check" "$work/now.png" >"$work/check.log" 2>&1; then
    cp "$work/now.png" "$out"
    cat "$work/check.log"
    echo "ok: screenshot in $out"
    exit 0
  fi
  sleep 0.5
done
cp "$work/now.png" "$out" 2>/dev/null || true
cat "$work/check.log"; echo "no picture in the screenshot $out"
exit 1
