#!/usr/bin/env bash
# End to end, the file selection window: ql470dos /t in tmux (80x25) with a
# scratch tree mapped as C: and a read-only directory as A:, against metersim.
# Gets a picture, a setup and a short trend and saves each (.47s, .47c, .47t),
# Save As onto A: showing the write-protect message; opens each saved file
# through the window's type, drive, file and directory lists by keyboard alone,
# then by typed names, and saves each back under a new name. Every file holds
# the bytes its format prescribes and every re-saved file equals its source.
# Usage: e2e_files.sh QL470DOS METERSIM. Exit 77 (skipped) without tmux or python3.
set -euo pipefail
ql470dos=$1 metersim=$2
. "$(dirname "$0")/../../e2e_lib.sh"
need tmux python3
scratch e2e-files

mkdir -p "$work/c/sub" "$work/a" "$work/mem"
chmod a-w "$work/a" # the write-protected floppy
# Rows sorted before the saved files, so that the lists are moved through.
: >"$work/c/a1.47s"; : >"$work/c/a1.47c"; : >"$work/c/sub/a1.47t"
# Reading lines only while the trend records: a line in flight when a command is
# asked may slip ahead of the acknowledge and fail the command, as on a real meter.
startMetersim --baud 19200 --trend 200 --trend-paused --memories "$work/mem"
for _ in $(seq 100); do [ -e "$work/mem/memory-0.bin" ] && break; sleep 0.05; done
printf '0\r\n19200\r\n0\r\n' >"$work/c/comm.cfg"
inTmux "$work/c" "QL470_COM1=$work/com1 QL470_DRIVE_C=$work/c QL470_DRIVE_A=$work/a $ql470dos /t"

# The texts that have the input focus (white on blue) and the highlighted item of
# an open drop-down list (white on black), one a line.
painted() { tmux -L "$sock" capture-pane -e -p -t "$session" 2>/dev/null || true; }
styled() { painted | grep -o "$1[^"$'\e'"]*" | sed "s/^$1//; s/^ *//; s/ *\$//"; }
focused() { styled $'\e\\[97m\e\\[44m'; }
dropped() { styled $'\e\\[97m\e\\[40m'; }
# The focused text of a combo box: white on blue before its drop-down arrow (the
# name field's text is white on blue too while it is marked, and reads like a type).
focusedCombo() {
  painted | grep -o $'\e\\[97m\e\\[44m[^\e]*\(\e\\[[0-9;]*m\)*\\[v\\]' |
    sed $'s/\e\\[[0-9;]*m//g; s/\\[v\\]$//; s/^ *//; s/ *$//'
}
# press KEY: send KEY and wait (a second at the most) until the screen shows it.
press() {
  local before
  before=$(painted)
  keys "$1"
  for _ in $(seq 20); do [ "$(painted)" != "$before" ] && return 0; sleep 0.05; done
}
# settle: until the screen has not changed for 0.2 s (two seconds at the most).
settle() {
  local last= now stable=0
  for _ in $(seq 40); do
    now=$(painted)
    if [ "$now" = "$last" ]; then ((++stable >= 4)) && return 0; else stable=0 last=$now; fi
    sleep 0.05
  done
}
# seek FUNCTION PATTERN KEY: press KEY until FUNCTION lists a text that matches
# PATTERN (an extended regular expression) whole.
seek() {
  for _ in $(seq 12); do
    "$1" | grep -qxE -- "$2" && return 0
    press "$3"
  done
  echo "no $2 reached with $3"; screen; exit 1
}
# choose COMBO ITEM: Tab to the combo box whose text matches COMBO, open it,
# move to ITEM and take it.
choose() {
  seek focusedCombo "$1" Tab
  press Enter
  keys Up Up Up Up Up Up Up Up; settle
  seek dropped "$2" Down
  keys Enter
}
# pick LIST ROW: Tab to the list whose focused row matches LIST, move to the row
# that matches ROW and take it with Enter.
pick() {
  seek focused "$1" Tab
  keys Up Up Up Up Up Up Up Up; settle
  seek focused "$2" Down
  keys Enter
}
fileMenu() { keys M-f; waitFor "$1"; keys "$2"; waitFor "File name:"; }
# typeName NAME: NAME over the name field's pattern, accepted.
typeName() { keys End BSpace BSpace BSpace BSpace BSpace BSpace; keys -l "$1"; keys Enter; }
saveAs() { fileMenu "Save As" a; typeName "$1"; waitFor "Quillon 470 - $2"; }
openTyped() { fileMenu Open o; typeName "$1"; waitFor "Quillon 470 - $2"; }
same() { cmp "$work/c/$1" "$work/c/$2" || { echo "$2 differs from $1"; exit 1; }; }
connected="Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped"

# 1. The three kinds from the meter, each saved by a typed name.
waitFor "$connected"
keys M-p; waitFor "Get picture"; keys g
waitFor "A Picture has been acquired." 40
waitFor "$connected"
# The name field opens with its pattern marked: the name typed replaces it.
fileMenu "Save As" a; keys -l pic; keys Enter; waitFor "Quillon 470 - pic.47s"
# Onto the write-protected A:: the message, and nothing written.
fileMenu "Save As" a; typeName 'a:\pic.47s'
# (the message wraps after "Make sure")
waitFor "Error writing to the disk in drive a.  Make sure"; waitFor "it is not write protected."
keys Enter; waitGone "write protected"
keys Escape; waitGone "File name:"
[ -z "$(ls -A "$work/a")" ] || { echo "A: was written:"; ls -A "$work/a"; exit 1; }

keys M-s; waitFor "Send setup"; keys g
waitFor "Setup to read from the meter:"; keys Enter
waitFor "Present Configuration"; waitFor "$connected"
saveAs 'c:\set.47c' set.47c

kill -USR1 "$sim" # the meter's trend key: it starts sending
keys M-t; waitFor "Stop"; keys s
waitFor "Trend is Running"
for _ in $(seq 100); do
  n=$(screen | sed -n 's/.*Samples: *\([0-9][0-9]*\).*/\1/p' | head -1)
  [ "${n:-0}" -ge 5 ] && break
  sleep 0.1
done
keys M-t; waitFor "Start"; keys t
waitFor "Trend is Stopped"
kill -USR1 "$sim"
saveAs 'c:\sub\tr.47t' tr.47t

# 2. Open each through the lists, keyboard alone, and save it back by a new name.
# The picture: drive C:, type *.47s, the root's row of the directory chain, the
# file's row.
drive='[a-z]:' type='\*\.(47[stc]|\*)' dirs='C:|sub' files='[a-z0-9]+\.47[stc]'
fileMenu Open o
choose "$drive" c:
choose "$type" '\*\.47s'
pick "$dirs" C:
waitFor 'Directory: C:\ '
pick "$files" 'pic\.47s'
waitFor "Quillon 470 - PIC.47S"; waitFor "A Picture has been acquired."
saveAs pic2.47s pic2.47s
same pic.47s pic2.47s

# The trend: type *.47t, the subdirectory's row in the directory list, the file's row.
fileMenu Open o
choose "$type" '\*\.47t'
pick "$dirs" sub
waitFor 'Directory: C:\sub'
pick "$files" 'tr\.47t'
waitFor "Quillon 470 - TR.47T"; waitFor "Trend"
saveAs tr2.47t tr2.47t # into C:\sub, where the window stands
same sub/tr.47t sub/tr2.47t

# The setup: type *.47c, the root's row of the directory chain, the file's row.
fileMenu Open o
choose "$type" '\*\.47c'
pick "$dirs" C:
waitFor 'Directory: C:\ '
pick "$files" 'set\.47c'
waitFor "Quillon 470 - SET.47C"; waitFor "Configuration  - PRESENT SETUP"
saveAs set2.47c set2.47c
same set.47c set2.47c

# 3. By typed names, each saved back into the other directory.
openTyped 'sub\tr2.47t' TR2.47T
saveAs 'c:\tr3.47t' tr3.47t
same sub/tr2.47t tr3.47t
openTyped 'c:\pic2.47s' PIC2.47S
waitFor "A Picture has been acquired."
saveAs 'c:\sub\pic3.47s' pic3.47s
same pic2.47s sub/pic3.47s
openTyped 'c:\set2.47c' SET2.47C
waitFor "Function Range: 30V AC"
saveAs 'c:\sub\set3.47c' set3.47c
same set2.47c sub/set3.47c

# Everything saved: Exit asks nothing.
keys M-f; waitFor "Exit"; keys x
waitFor "EXITED 0"

# 4. The bytes: the identity block, each kind's section header, its payload.
python3 - "$work" <<'PY'
import re, struct, sys
work = sys.argv[1]
identity = b"MORVA_TYPE\0" + bytes.fromhex("0000 0100 0000 17000000 0100")
def load(name, section):
    data = open(f"{work}/c/{name}", "rb").read()
    assert data[:23] == identity, (name, "identity block", data[:23])
    assert data[23:35] == bytes.fromhex(section), (name, "section header", data[23:35].hex())
    return data
pic = load("pic.47s", "0100 0100 0000 2f1c0000 0000")
assert len(pic) == 35 + 7215, ("pic.47s", len(pic))
assert pic[35:41] == b"\x1b*t75R", "the picture is the meter's printer stream"
setup = load("set.47c", "0200 0100 0000 b0000000 0000")
assert len(setup) == 35 + 176, ("set.47c", len(setup))
assert setup[35:] == open(f"{work}/mem/memory-0.bin", "rb").read(), "the present setup's block"
trend = load("sub/tr.47t", "0000 0100 0000 00000000 0c00")
start, stop, count = struct.unpack("<iiI", trend[35:47])
assert start != 0 and stop >= start, (start, stop)
text = trend[47:].decode("latin-1")
assert text.endswith("\n"), "the last line ends with its line end"
lines = text.split("\n")[:-1]
assert count == len(lines) >= 5, (count, len(lines))
for l in lines:
    assert re.fullmatch(r"\d\d:\d\d:\d\d ( \d\d:\d\d:\d\d  )?[+-]\d\.\d{4} V DC", l), l
print(f"pic.47s 35+7215, set.47c 35+176, tr.47t 47 + {count} lines")
PY
echo "ok: files"
