#!/usr/bin/env bash
# End to end, a printer that is a pipe to a print filter: ql470dos /t /n in tmux
# with QL470_LPT1 a FIFO. A picture whose raster holds form feeds reaches a
# reader started before or after File - Print as one job; with no reader, and
# with a reader that leaves in the middle of a trend listing, the printer error
# is shown and the program goes on; SIGTERM while it waits for the printer ends
# it at once with exit code 0.
# Usage: e2e_pipe_printer.sh QL470DOS
# Exit 77 (skipped) without tmux or python3.
set -euo pipefail
ql470dos=$1
. "$(dirname "$0")/../../e2e_lib.sh"
need tmux python3 cmp
scratch e2e-pipe
mkfifo "$work/lpt1"

# A picture with 0x0C in its raster, and a trend of 5000 lines (about 100 KB,
# more than a pipe holds).
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
identity = b"MORVA_TYPE\0" + struct.pack("<HHHIH", 0, 1, 0, 23, 1)
stream = bytearray(b"\x1b*t75R\x1b*r0A")
for row in range(200):
    stream += b"\x1b*b30W" + bytes((row + i) & 0xFF for i in range(30))
stream += b"\x1b*rB"
stream[17] = 0x0C
stream[3017] = 0x0C
assert len(stream) == 7215
open(f"{work}/pic.47s", "wb").write(identity + struct.pack("<HHHIh", 1, 1, 0, 7215, 0) + stream)
open(f"{work}/expected.prn", "wb").write(stream + b"\x0c")
lines = b"".join(b"12:00:%02d V DC +%05d.0 mV\n" % (n % 60, n) for n in range(5000))
open(f"{work}/big.47t", "wb").write(identity + struct.pack("<HHHIh", 0, 1, 0, 0, 12) +
                                     struct.pack("<iiI", 1700000000, 1700005000, 5000) + lines)
PY

printf '0\r\n9600\r\n0\r\n' >"$work/comm.cfg"
inTmux "$work" "QL470_DRIVE_C=$work QL470_LPT1=$work/lpt1 $ql470dos /t /n"
waitFor "No Communcation Connection"
program=$(pgrep -P "$(tmux -L "$sock" display -p -t "$session" '#{pane_pid}')")

open() {
  keys M-f; waitFor "Open"; keys o
  waitFor "File name:"
  keys End BSpace BSpace BSpace BSpace BSpace BSpace
  keys -l "$1"; keys Enter
}
print() { keys M-f; waitFor "Print"; keys p; }
# waitReader PID: the reader ends by itself once the job has ended.
waitReader() {
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || { wait "$1" || true; return 0; }; sleep 0.1; done
  echo "the reader got no end of the job"; screen; kill "$1"; return 1
}
noError() {
  sleep 0.5
  if screen | grep -qF "Printer error"; then echo "printer error shown:"; screen; exit 1; fi
}
closeMessage() { waitFor "$1" "${2:-30}"; keys Enter; waitGone "$1"; }

open pic.47s
waitFor "Quillon 470 - PIC.47S"

# A reader before Print: the whole stream and its form feed, as one job.
cat "$work/lpt1" >"$work/out1" & reader=$!; track "$reader"
print
waitReader "$reader"; untrack "$reader"
cmp "$work/out1" "$work/expected.prn" || { echo "job 1 is not the stream and the form feed"; exit 1; }
noError
echo "reader first: one job of $(stat -c %s "$work/out1") bytes"

# A reader that comes only after Print has begun to wait for it.
print
sleep 0.5
cat "$work/lpt1" >"$work/out2" & reader=$!; track "$reader"
waitReader "$reader"; untrack "$reader"
cmp "$work/out2" "$work/expected.prn" || { echo "job 2 is not the stream and the form feed"; exit 1; }
noError
echo "reader 0.5 s after Print: one job of $(stat -c %s "$work/out2") bytes"

# Nobody reads: the printer error within the bound, and the program goes on.
start=$SECONDS
print
closeMessage "Printer error detected." 6
((SECONDS - start <= 5)) || { echo "the printer error took $((SECONDS - start)) s"; exit 1; }
echo "no reader: printer error after about $((SECONDS - start)) s"
waitFor "A Picture has been acquired."

# A filter that stops after 100 bytes of a listing larger than a pipe holds.
open big.47t
waitFor "Quillon 470 - BIG.47T"
head -c 100 "$work/lpt1" >"$work/out4" & reader=$!; track "$reader"
print
closeMessage "Printer error detected." 6
wait "$reader" || true; untrack "$reader"
[ "$(stat -c %s "$work/out4")" -eq 100 ] || { echo "the filter got $(stat -c %s "$work/out4") bytes"; exit 1; }
screen | grep -qF "Quillon 470 - BIG.47T" || { echo "the program did not go on"; screen; exit 1; }
echo "filter leaving after 100 bytes of the listing: printer error, the program goes on"

# SIGTERM while Print waits for a reader: ended at once, exit code 0.
print
sleep 0.3
kill -TERM "$program"
waitFor "EXITED 0" 2
echo "SIGTERM while waiting for a reader: EXITED 0"
echo "ok: pipe printer"
