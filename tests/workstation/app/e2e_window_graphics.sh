#!/usr/bin/env bash
# End to end, a data window in a real window: ql470dos on an Xvfb screen runs a
# menu command against metersim (keys sent with xdotool) and the screen is saved as
# a PNG once CHECK.py finds the window it should show (the picture window with the
# whole 240 by 200 picture; the setup window with the decoded setup).
# Usage: e2e_window_graphics.sh QL470DOS METERSIM CHECK.py OUT.png MENU ITEM [KEY...]
#   MENU the menu's Alt key (p), ITEM its item's key (g), KEY... keys for a dialog.
# Exit 77 (skipped) without Xvfb, xdotool or python3-pil.
set -euo pipefail
ql470dos=$1 metersim=$2 check=$3 out=$4 menu=$5 item=$6
shift 6
dialogKeys=("$@")
. "$(dirname "$0")/../../e2e_lib.sh"
need Xvfb xdotool
python=/usr/bin/python3
"$python" -c "import PIL" 2>/dev/null || { echo "python3-pil missing: skipped"; exit 77; }
scratch e2e-wingfx

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
track $!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

startMetersim --baud 19200
printf '0\r\n19200\r\n0\r\n' >"$work/comm.cfg"
mkdir -p "$(dirname "$out")"
rm -f "$out"
shot="$work/shot.png"

(cd "$work" && exec env QL470_SCREENSHOT="$shot" QL470_SOUND=0 QL470_COM1="$work/com1" \
  QL470_DRIVE_C="$work" "$ql470dos" </dev/null >"$work/app.log" 2>&1) &
app=$!
track "$app"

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
# Alt+MENU until the menu shows (the screenshot changes), then its item.
opened=0
for _ in 1 2 3 4 5; do
  before=$(md5sum <"$shot")
  xdotool key --window "$wid" "alt+$menu"
  for _ in $(seq 30); do
    [ "$(md5sum <"$shot")" != "$before" ] && { opened=1; break; }
    sleep 0.1
  done
  ((opened)) && break
done
((opened)) || { echo "the menu did not open"; cp "$shot" "$out"; exit 1; }
sleep 0.3
xdotool key --window "$wid" "$item"
if ((${#dialogKeys[@]})); then
  waitStable 10 # the dialog
  xdotool key --window "$wid" "${dialogKeys[@]}"
fi
# A picture is 7215 bytes at 19200 baud (3.8 s), a setup 176; then the window.
deadline=$((SECONDS + 40))
while ((SECONDS < deadline)); do
  kill -0 "$app" 2>/dev/null || { echo "ql470dos ended:"; cat "$work/app.log"; exit 1; }
  cp "$shot" "$work/now.png" 2>/dev/null || true
  if "$python" "$check" "$work/now.png" >"$work/check.log" 2>&1; then
    # Found: keep the screen once the window has drawn all of itself.
    waitStable 10
    cp "$shot" "$work/now.png"
    "$python" "$check" "$work/now.png" >"$work/check.log" 2>&1 || continue
    cp "$work/now.png" "$out"
    cat "$work/check.log"
    echo "ok: screenshot in $out"
    exit 0
  fi
  sleep 0.5
done
cp "$work/now.png" "$out" 2>/dev/null || true
cat "$work/check.log"; echo "not found in the screenshot $out"
exit 1
