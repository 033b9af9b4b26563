#!/usr/bin/env python3
"""The contour marking with OpenCV, as a peer for bench/compare-peers.sh.

Reads any image OpenCV reads (8 or 16 bits, grey or colour), marks it by the
smallest and largest brightness of each 2 x 2 block (cv2.min, cv2.max) and a
table of the levels (cv2.LUT), and writes it with OpenCV in the output's
format. Its pixels equal tessivar's for the same levels.

    contour_opencv.py LEVELS INPUT OUTPUT
"""
import sys

import cv2
import numpy as np


def main():
    levels = [int(v) for v in sys.argv[1].split(",")]
    image = cv2.imread(sys.argv[2], cv2.IMREAD_UNCHANGED)
    deep = image.dtype == np.uint16
    colour = image.ndim == 3
    if deep:
        image = ((image.astype(np.uint32) * 32768 + 32767) // 65535).astype(np.uint32)
    if colour:
        bright = image.astype(np.uint32).sum(axis=2) // 3
    else:
        bright = image.astype(np.uint32)
    if deep:
        bright = np.minimum(bright >> 7, 255)
    bright = bright.astype(np.uint8)

    side = np.zeros((1, 256), np.uint8)
    for level in levels:
        if 1 <= level <= 255:
            side[0, level:] += 1
    lo = cv2.min(cv2.min(bright[1:, 1:], bright[1:, :-1]), cv2.min(bright[:-1, 1:], bright[:-1, :-1]))
    hi = cv2.max(cv2.max(bright[1:, 1:], bright[1:, :-1]), cv2.max(bright[:-1, 1:], bright[:-1, :-1]))
    on = cv2.compare(cv2.LUT(lo, side), cv2.LUT(hi, side), cv2.CMP_NE)
    white = 65535 if deep else 255
    marked = np.full(bright.shape, white, np.uint16 if deep else np.uint8)
    marked[1:, 1:][on != 0] = 0
    if colour:
        marked = cv2.merge([marked, marked, marked])
    cv2.imwrite(sys.argv[3], marked)


if __name__ == "__main__":
    main()
