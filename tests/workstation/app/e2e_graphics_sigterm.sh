#!/usr/bin/env bash
# SIGTERM in graphics mode (SDL's offscreen driver) while the comm.cfg read
# error waits in its own loop: the program ends within a second with exit
# code 0 and writes comm.cfg. Usage: e2e_graphics_sigterm.sh QL470DOS
set -euo pipefail
ql470dos=$1
. "$(dirname "$0")/../../e2e_lib.sh"
scratch e2e-term
printf 'garbage\r\n' >"$work/comm.cfg"
shot=$work/shot.png
(cd "$work" && exec env SDL_VIDEODRIVER=offscreen QL470_SCREENSHOT="$shot" QL470_SOUND=0 \
  QL470_COM1="$work/none" QL470_DRIVE_C="$work" "$ql470dos" /n </dev/null >"$work/app.log" 2>&1) &
app=$!
track "$app"
# The message is the last thing drawn: wait until the screenshot stops changing.
deadline=$((SECONDS + 15))
while ((SECONDS < deadline)) && [ ! -s "$shot" ]; do
  kill -0 "$app" 2>/dev/null || { echo "ql470dos ended:"; cat "$work/app.log"; exit 1; }
  sleep 0.1
done
[ -s "$shot" ] || { echo "no screenshot written within 15 s:"; cat "$work/app.log"; exit 1; }
last= stable=0
while ((SECONDS < deadline + 15)) && ((stable < 10)); do
  now=$(md5sum <"$shot" 2>/dev/null)
  if [ "$now" = "$last" ]; then stable=$((stable + 1)); else stable=0; last=$now; fi
  sleep 0.1
done
kill -TERM "$app"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.01; done
kill -0 "$app" 2>/dev/null && { echo "still running a second after SIGTERM"; exit 1; }
rc=0
wait "$app" || rc=$?
untrack "$app"
[ "$rc" = 0 ] || { echo "exit code $rc"; cat "$work/app.log"; exit 1; }
expected=$(printf '0\r\n1200\r\n0\r\n')
[ "$(cat "$work/comm.cfg")" = "$expected" ] || { echo "comm.cfg:"; od -c "$work/comm.cfg"; exit 1; }
echo "ok: SIGTERM ended it with comm.cfg written"
