#!/usr/bin/env python3
"""The contour marking in numpy, as a peer for bench/compare-peers.sh.

Reads a binary PGM or PPM (8 or 16 bits, maxval 255 or 65535) through
np.memmap, marks it in blocks of rows by the smallest and largest brightness
of each 2 x 2 block and a table of the levels, and writes the PGM or PPM that
tessivar writes for the same levels, byte for byte.

    contour_numpy.py LEVELS INPUT OUTPUT     (LEVELS like 51,102,153,204)
"""
import sys

import numpy as np

BLOCK_ROWS = 512


def read_header(path):
    with open(path, "rb") as f:
        head = f.read(64)
    fields, i = [], 2
    while len(fields) < 3:
        while head[i : i + 1].isspace():
            i += 1
        j = i
        while head[j : j + 1].isdigit():
            j += 1
        fields.append(int(head[i:j]))
        i = j
    return head[:2], fields[0], fields[1], fields[2], i + 1


def main():
    levels = [int(v) for v in sys.argv[1].split(",")]
    magic, width, height, maxval, offset = read_header(sys.argv[2])
    planes = 3 if magic == b"P6" else 1
    deep = maxval > 255
    dtype = np.dtype(">u2") if deep else np.uint8
    image = np.memmap(sys.argv[2], dtype=dtype, mode="r", offset=offset, shape=(height, width, planes))

    # side[v]: how many levels lie at or below brightness v; a pixel is on a
    # contour where its block's smallest and largest brightness differ in it.
    side = np.zeros(256, np.uint8)
    for level in levels:
        if 1 <= level <= 255:
            side[level:] += 1
    white = 65535 if deep else 255
    out_type = np.dtype(">u2") if deep else np.uint8

    def brightness(rows):
        if deep:
            # The host's 16-bit scale, then the 8-bit scale the levels use.
            host = (rows.astype(np.uint32) * 32768 + 32767) // 65535
            values = host.sum(axis=2) // planes
            return np.minimum(values >> 7, 255).astype(np.uint8)
        if planes == 3:
            return (rows.astype(np.uint16).sum(axis=2) // 3).astype(np.uint8)
        return rows[:, :, 0]

    with open(sys.argv[3], "wb") as out:
        out.write(b"%s\n%d %d\n%d\n" % (magic, width, height, white))
        previous = None
        for top in range(0, height, BLOCK_ROWS):
            rows = brightness(np.asarray(image[top : top + BLOCK_ROWS]))
            above = np.concatenate([previous[None, :], rows[:-1]]) if previous is not None else None
            marked = np.full(rows.shape, white, dtype=out_type)
            if above is not None:
                start = 0
            else:
                above = np.concatenate([rows[:1], rows[:-1]])
                start = 1  # row 0 of the image stays white
            lo = np.minimum(np.minimum(rows[:, 1:], rows[:, :-1]), np.minimum(above[:, 1:], above[:, :-1]))
            hi = np.maximum(np.maximum(rows[:, 1:], rows[:, :-1]), np.maximum(above[:, 1:], above[:, :-1]))
            on = side[lo] != side[hi]
            on[:start] = False
            marked[:, 1:][on] = 0
            if planes == 3:
                marked = np.repeat(marked[:, :, None], 3, axis=2)
            out.write(marked.tobytes())
            previous = rows[-1]


if __name__ == "__main__":
    main()
