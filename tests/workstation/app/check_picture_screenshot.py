"""Finds the picture in a screenshot of the picture window: the simulator's test
picture has a one-dot black frame of 240 by 200 on white. Checks that the whole
frame is there (no row or column clipped) and prints where it stands.
Usage: check_picture_screenshot.py SHOT.png"""
import sys

from PIL import Image

im = Image.open(sys.argv[1]).convert("RGB")
w, h = im.size
px = im.load()


def black(x, y):
    return 0 <= x < w and 0 <= y < h and px[x, y] == (0, 0, 0)


def white(x, y):
    return 0 <= x < w and 0 <= y < h and px[x, y] == (255, 255, 255)


for y in range(h - 199):
    for x in range(w - 239):
        if (black(x, y) and black(x + 239, y) and black(x, y + 199) and black(x + 239, y + 199)
                and white(x + 1, y + 1) and all(black(x + i, y) for i in range(240))
                and all(black(x + i, y + 199) for i in range(240))
                and all(black(x, y + j) and black(x + 239, y + j) for j in range(200))
                and not black(x - 1, y) and not black(x + 240, y)):
            print(f"picture at {x},{y}, 240 by 200")
            sys.exit(0)
print("no 240 by 200 picture found")
sys.exit(1)
