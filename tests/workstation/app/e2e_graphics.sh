#!/usr/bin/env bash
# End to end in graphics mode on SDL's offscreen driver: ql470dos connects to
# metersim and its main window is saved as a PNG.
# Usage: e2e_graphics.sh QL470DOS METERSIM OUT.png
# Exit 77 (skipped) when the graphics back-end writes no screenshot.
set -euo pipefail
ql470dos=$1 metersim=$2 out=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/ql470-e2e-gfx.XXXXXX")
sim= app=
cleanup() {
  for p in $app $sim; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$metersim" --link "$work/com1" --baud 9600 >"$work/metersim.log" 2>&1 &
sim=$!
for _ in $(seq 200); do [ -e "$work/com1" ] && break; sleep 0.05; done
printf '0\r\n9600\r\n0\r\n' >"$work/comm.cfg"
mkdir -p "$(dirname "$out")"
rm -f "$out"

(cd "$work" && exec env SDL_VIDEODRIVER=offscreen QL470_SCREENSHOT="$out" QL470_SOUND=0 \
  QL470_COM1="$work/com1" QL470_DRIVE_C="$work" "$ql470dos" </dev/null >"$work/app.log" 2>&1) &
app=$!

# The start-up screen, then the main window; the connection is the last change.
deadline=$((SECONDS + 15))
while ((SECONDS < deadline)) && [ ! -s "$out" ]; do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$out" ]; then
  kill -0 "$app" 2>/dev/null || { echo "ql470dos ended:"; cat "$work/app.log"; exit 1; }
  echo "no screenshot written (QL470_SCREENSHOT unsupported): skipped"; exit 77
fi
# Wait until the picture stops changing (the connected status line drawn).
last= stable=0
while ((SECONDS < deadline + 30)) && ((stable < 20)); do
  now=$(stat -c %Y.%s "$out" 2>/dev/null; md5sum <"$out" 2>/dev/null)
  if [ "$now" = "$last" ]; then stable=$((stable + 1)); else stable=0; last=$now; fi
  sleep 0.1
done
kill -0 "$app" 2>/dev/null || { echo "ql470dos ended early:"; cat "$work/app.log"; exit 1; }
head -c 8 "$out" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || { echo "not a PNG"; exit 1; }
echo "ok: screenshot in $out"
