"""Finds the setup window of the present setup in a screenshot and checks what it
shows: its title bar spans the main window's client area in the title colour (the
selection dialog's narrower one would not), and every character of every field,
label and value, has its ink where the in-memory screen of the same size draws it
(data/setup-window-640x480.txt, kept by the unit test of the setup window).
Usage: check_setup_screenshot.py SHOT.png"""
import os
import sys

from PIL import Image

VGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
CELL = 8  # the fixed font's advance

im = Image.open(sys.argv[1]).convert("RGB")
w, h = im.size
px = im.load()


def blue(x, y):
    r, g, b = px[x, y]
    return b > 128 and r < 64 and g < 64


def titleRow():
    for y in range(30, h // 3):
        # Below the main window's own title bar and menu bar: a data window's title.
        if sum(blue(x, y) for x in range(10, w - 10)) >= (w - 20) * 0.7:
            return y
    return None


def kept():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data",
                        "setup-window-640x480.txt")
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                left, top, bottom, colour, text = line.split(" ", 4)
                yield int(left), int(top), int(bottom), VGA[int(colour)], text


if titleRow() is None:
    print("no data window title bar found")
    sys.exit(1)
if (w, h) != (640, 480):
    print(f"a screen of {w} by {h}, not 640 by 480")
    sys.exit(1)
cells = 0
missing = []
for left, top, bottom, colour, text in kept():
    for i, ch in enumerate(text):
        if ch == " ":
            continue
        x0 = left + i * CELL
        cells += 1
        if not any(px[x, y] == colour for x in range(x0, min(x0 + CELL, w))
                   for y in range(top, bottom + 1)):
            missing.append(f"'{ch}' of \"{text}\" at {x0},{top}")
if missing:
    print(f"{len(missing)} of {cells} characters not drawn:")
    print("\n".join(missing[:20]))
    sys.exit(1)
print(f"setup window title at row {titleRow()}, all {cells} characters of its fields drawn")
sys.exit(0)
