"""Finds the setup window in a screenshot: its title bar spans the main window's
client area in the title colour, with the decoded setup's text below it, and the
selection dialog is gone (its narrower title bar would not span the width).
Usage: check_setup_screenshot.py SHOT.png"""
import sys

from PIL import Image

im = Image.open(sys.argv[1]).convert("RGB")
w, h = im.size
px = im.load()


def blue(x, y):
    r, g, b = px[x, y]
    return b > 128 and r < 64 and g < 64


def ink(x, y):
    return px[x, y] == (0, 0, 0)


for y in range(30, h // 3):
    # From below the main window's own title bar and menu bar: a data window's title.
    if sum(blue(x, y) for x in range(10, w - 10)) < (w - 20) * 0.7:
        continue
    below = sum(ink(x, yy) for yy in range(y + 16, h - 40) for x in range(8, w - 8))
    if below > 3000:
        print(f"setup window title at row {y}, {below} text pixels below it")
        sys.exit(0)
    print(f"a title bar at row {y} but only {below} text pixels below it")
    sys.exit(1)
print("no data window title bar found")
sys.exit(1)
