"""Checks that a PNG (converted from an exported .pcx) shows the meter simulator's
test picture: 256 by 216, white margins of 8, the frame, the solid block and the
graticule dots. Usage: check_picture_png.py FILE.png"""
import sys

from PIL import Image

im = Image.open(sys.argv[1]).convert("L")
assert im.size == (256, 216), im.size


def dot(x, y):  # picture coordinates, 240 by 200
    return im.getpixel((x + 8, y + 8)) < 128


bad = []
for x in range(-8, 248):
    for y in (-8, -1, 200, 207):
        if im.getpixel((x + 8, y + 8)) < 128:
            bad.append(("margin", x, y))
for x in range(240):
    if not (dot(x, 0) and dot(x, 199)):
        bad.append(("frame", x))
for y in range(200):
    if not (dot(0, y) and dot(239, y)):
        bad.append(("frame", y))
for y in range(4, 20):
    for x in range(8, 24):
        if not dot(x, y):
            bad.append(("block", x, y))
# A dotted graticule line every 4 dots (the trace crosses it in places).
for x in range(0, 240, 4):
    if not dot(x, 40):
        bad.append(("graticule", x))
if sum(dot(x, 40) for x in range(240) if x % 4) > 10:
    bad.append(("graticule is not dotted",))
assert not bad, bad[:10]
print("ok")
