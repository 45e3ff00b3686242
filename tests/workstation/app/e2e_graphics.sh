#!/usr/bin/env bash
# End to end in graphics mode on SDL's offscreen driver: ql470dos connects to
# metersim and its main window is saved as a PNG, which shows the title bar and
# the status line's frame around the connected text.
# Usage: e2e_graphics.sh QL470DOS METERSIM OUT.png
# Exit 77 (skipped) without python3.
set -euo pipefail
ql470dos=$1 metersim=$2 out=$3
. "$(dirname "$0")/../../e2e_lib.sh"
scratch e2e-gfx
startMetersim --baud 9600
printf '0\r\n9600\r\n0\r\n' >"$work/comm.cfg"
mkdir -p "$(dirname "$out")"
rm -f "$out"

(cd "$work" && exec env SDL_VIDEODRIVER=offscreen QL470_SCREENSHOT="$out" QL470_SOUND=0 \
  QL470_COM1="$work/com1" QL470_DRIVE_C="$work" "$ql470dos" </dev/null >"$work/app.log" 2>&1) &
app=$!
track "$app"

# The start-up screen, then the main window; the connection is the last change.
deadline=$((SECONDS + 15))
while ((SECONDS < deadline)) && [ ! -s "$out" ]; do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$out" ]; then
  kill -0 "$app" 2>/dev/null || { echo "ql470dos ended:"; cat "$work/app.log"; exit 1; }
  echo "no screenshot written within 15 s:"; cat "$work/app.log"; exit 1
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
command -v python3 >/dev/null || { echo "python3 missing: what the PNG shows is unchecked"; exit 77; }
# What it shows: the title bar across the top with its title centred, and the
# status line's sunken frame at the bottom holding the connected text (which runs
# on far beyond where the first status text ends).
python3 - "$out" <<'PY'
import struct, sys, zlib

def load(path):
    data = open(path, "rb").read()
    pos, idat, plte = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            plte = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    assert interlace == 0 and (ctype == 3 or (ctype == 2 and depth == 8)), "unexpected PNG kind"
    channels = 3 if ctype == 2 else 1
    bpp = max(1, depth * channels // 8)
    stride = (w * depth * channels + 7) // 8
    raw, rows, prev, i = zlib.decompress(idat), [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = prev[x], (prev[x - bpp] if x >= bpp else 0)
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    def px(x, y):
        if ctype == 2:
            return tuple(rows[y][3 * x:3 * x + 3])
        per = 8 // depth
        return plte[(rows[y][x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1)]
    return w, h, px

w, h, px = load(sys.argv[1])
BLUE, WHITE, BLACK, DARK = (0, 0, 170), (255, 255, 255), (0, 0, 0), (85, 85, 85)
fail = []
if (w, h) != (640, 480):
    fail.append(f"size {w}x{h}")
else:
    band = [y for y in range(0, 40)
            if sum(px(x, y) in (BLUE, WHITE) for x in range(30, 600)) > 0.95 * 570]
    title = [x for y in band for x in range(30, 600) if px(x, y) == WHITE]
    if len(band) < 14 or band[0] > 6:
        fail.append(f"no title bar at the top (blue rows {band})")
    elif not title or abs((min(title) + max(title)) / 2 - 320) > 24:
        fail.append("no title centred in the title bar")
    row = lambda y, c: all(px(x, y) == c for x in range(16, 624))
    col = lambda x, c, y0, y1: all(px(x, y) == c for y in range(y0, y1))
    frames = [(t, b) for t in range(400, 470) if row(t, DARK)
              for b in range(t + 8, min(t + 40, 480)) if row(b, WHITE)]
    top, bottom = frames[-1] if frames else (None, None)
    if top is None:
        fail.append("no sunken frame around the status line")
    else:
        left = next((x for x in range(0, 30) if col(x, DARK, top + 1, bottom)), None)
        right = next((x for x in range(639, 610, -1) if col(x, WHITE, top + 1, bottom)), None)
        ink = [x for y in range(top + 1, bottom) for x in range((left or 0) + 1, right or 639)
               if px(x, y) == BLACK]
        if left is None or right is None:
            fail.append("the status frame has no sides")
        elif not ink or not 440 <= max(ink) <= 530 or min(ink) > left + 8:
            fail.append(f"the status text is not the connected one (ink {ink[:1]}..{ink[-1:]})")
if fail:
    print("screenshot shows the wrong thing: " + "; ".join(fail))
    sys.exit(1)
PY
echo "ok: screenshot in $out shows the title bar and the connected status line"
