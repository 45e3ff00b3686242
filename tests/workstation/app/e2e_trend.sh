#!/usr/bin/env bash
# End to end: ql470dos /t in tmux against metersim sending a reading line every
# 200 ms. Trend - Start, the count and the newest line on screen, Trend - Stop,
# File - Print to the LPT1 file; trend.tmp and the listing hold every line the
# simulator sent, in order, none lost or doubled.
# Usage: e2e_trend.sh QL470DOS METERSIM. Exit 77 (skipped) without tmux.
set -euo pipefail
ql470dos=$1 metersim=$2
. "$(dirname "$0")/../../e2e_lib.sh"
need tmux
scratch e2e-trend
# The lines start after the connection's "ID", which a line in flight could spoil.
startMetersim --baud 9600 --trend 200 --trend-paused

printf '0\r\n9600\r\n0\r\n' >"$work/comm.cfg"
: >"$work/lpt1"
inTmux "$work" "QL470_COM1=$work/com1 QL470_DRIVE_C=$work QL470_LPT1=$work/lpt1 $ql470dos /t"

waitFor "Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped"
kill -USR1 "$sim"
keys M-t; waitFor "Stop"; keys s
waitFor "Trend is Running"
sleep 3
# The count and the newest line as the file has them.
count=$(screen | sed -n 's/.*Samples: *\([0-9][0-9]*\).*/\1/p' | head -1)
[ -n "$count" ] && [ "$count" -gt 0 ] || { echo "no count"; screen; exit 1; }
keys M-t; waitFor "Start"; keys t
waitFor "Trend is Stopped"
waitGone "Stopped: --/--/--" # the stop time shows once the file is complete

python3 - "$work" "$(screen)" <<'PY'
import re, struct, sys
work, shown = sys.argv[1], sys.argv[2]
data = open(f"{work}/trend.tmp", "rb").read()
start, stop, count = struct.unpack("<iiI", data[35:47])
lines = data[47:].decode("latin-1").split("\n")
assert lines[-1] == "", "the file ends with a line end"
lines = lines[:-1]
assert count == len(lines) > 0, (count, len(lines))
assert start != 0 and stop >= start, (start, stop)
m = re.search(r"Samples: *(\d+)", shown)
assert m and int(m.group(1)) == count, ("count on screen", m and m.group(1), count)
assert lines[-1] in shown, ("the newest line is shown", lines[-1])
# Reading k carries 1.2345 + 0.01 (k mod 50); odd k end in the meter's time, moved first.
steps = []
for l in lines:
    assert re.fullmatch(r"\d\d:\d\d:\d\d ( \d\d:\d\d:\d\d  )?[+-]\d\.\d{4} V DC", l), l
    v = float(re.search(r"[+-]\d\.\d{4}", l).group(0))
    steps.append(round((v - 1.2345) / 0.01) % 50)
for a, b in zip(steps, steps[1:]):
    assert b == (a + 1) % 50, ("a line lost or doubled", a, b)
print(f"trend.tmp: {count} lines, none lost or doubled")
PY

keys M-f; waitFor "Print"; keys p
# Until the listing has ended with its form feed.
deadline=$((SECONDS + 20))
while ((SECONDS < deadline)) && [ "$(tail -c 1 "$work/lpt1" | od -An -tx1 | tr -d ' ')" != 0c ]; do
  sleep 0.1
done
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
listing = open(f"{work}/lpt1", "rb").read().decode("latin-1")
data = open(f"{work}/trend.tmp", "rb").read()
lines = data[47:].decode("latin-1").split("\n")[:-1]
assert listing.endswith("\r\n\f"), "the form feed after the last line"
out = listing[:-1].split("\r\n")[:-1]
assert out[0].startswith("Started:") and out[2].startswith("Samples:"), out[:3]
assert out[6] == "-" * 80, out[6]
assert out[7:] == lines, "the listing holds every line"
print(f"listing: {len(out)} lines")
PY

keys M-f; waitFor "Exit"; keys x
# The recording is unsaved: answer No to the question.
waitFor "Save As" 10 && keys M-n
waitFor "EXITED 0"
echo "ok: trend"
