#!/usr/bin/env bash
# End to end, the picture in a terminal: ql470dos /t in tmux (80x25) gets the
# picture from metersim, shows the text-mode picture window and prints it to the
# LPT1 file; Save As writes a .pcx that converts to a PNG showing the simulator's
# test picture and a .47s of the printed stream, which Open shows again.
# Usage: e2e_picture.sh QL470DOS METERSIM CHECK_PNG.py
# Exit 77 (skipped) without tmux or python3-pil.
set -euo pipefail
ql470dos=$1 metersim=$2 check=$3
. "$(dirname "$0")/../../e2e_lib.sh"
need tmux
python=/usr/bin/python3
"$python" -c "import PIL" 2>/dev/null || { echo "python3-pil missing: skipped"; exit 77; }
scratch e2e-pic
startMetersim --baud 9600

printf '0\r\n9600\r\n0\r\n' >"$work/comm.cfg"
: >"$work/lpt1" # the printer: a file that exists
inTmux "$work" "QL470_COM1=$work/com1 QL470_DRIVE_C=$work QL470_LPT1=$work/lpt1 $ql470dos /t"

waitFor "Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped"
keys M-p; waitFor "Get picture"; keys g
# 7215 bytes at 9600 baud: about 7.5 s on the wire.
waitFor "A Picture has been acquired." 40
waitFor "The [File-Print] function will print the picture to a HP printer."
waitFor "Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped"
screen >"$work/screen.txt"

keys M-f; waitFor "Print"; keys p
deadline=$((SECONDS + 20))
while ((SECONDS < deadline)) && [ "$(stat -c %s "$work/lpt1")" -lt 7216 ]; do sleep 0.1; done
size=$(stat -c %s "$work/lpt1")
[ "$size" -eq 7216 ] || { echo "printed $size bytes, not 7215 and a form feed"; exit 1; }
[ "$(tail -c 1 "$work/lpt1" | od -An -tx1 | tr -d ' ')" = 0c ] || { echo "no form feed at the end"; exit 1; }
[ "$(head -c 6 "$work/lpt1" | od -An -c | tr -s ' ')" = " 033 * t 7 5 R" ] ||
  { echo "not the meter's stream:"; head -c 16 "$work/lpt1" | od -c; exit 1; }

# saveAs NAME: File - Save As with NAME typed over the name field's pattern.
saveAs() {
  keys M-f; waitFor "Save As"; keys a
  waitFor "File name:"
  keys End BSpace BSpace BSpace BSpace BSpace BSpace
  keys -l "$1"; keys Enter
}
saveAs shot.pcx
waitFor "Quillon 470 - shot.pcx"
"$python" -c "from PIL import Image; Image.open('$work/shot.pcx').save('$work/shot.png')"
"$python" "$check" "$work/shot.png"
saveAs shot.47s
waitFor "Quillon 470 - shot.47s"
{ printf 'MORVA_TYPE\0\0\0\1\0\0\0\27\0\0\0\1\0\1\0\1\0\0\0\57\34\0\0\0\0'
  head -c 7215 "$work/lpt1"; } >"$work/expected.47s"
cmp "$work/shot.47s" "$work/expected.47s" || { echo "shot.47s is not the picture file of the stream"; exit 1; }

# Open it again: its name in upper case in the title, the picture window shown.
keys M-f; waitFor "Open"; keys o
waitFor "File name:"
keys End BSpace BSpace BSpace BSpace BSpace BSpace
keys -l shot.47s; keys Enter
waitFor "Quillon 470 - SHOT.47S"
waitFor "A Picture has been acquired."

# Saved, so Exit asks nothing.
keys M-f; waitFor "Exit"; keys x
waitFor "EXITED 0"
echo "---- the picture window ----"; cat "$work/screen.txt"
echo "ok: picture"
