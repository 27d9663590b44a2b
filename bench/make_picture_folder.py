#!/usr/bin/env python3
"""Writes a folder tree like a copied disc: COUNT pictures, CEL and IMAG in turn, of mixed
sizes from 8 x 8 up to 320 x 240, in 20 subfolders, plus a few files that are no pictures.
Usage: make_picture_folder.py FOLDER [COUNT]"""
import os
import random
import struct
import sys


def be32(*values):
    return b"".join(struct.pack(">I", v) for v in values)


def pixels16(rng, count):
    # A few colours in runs, as pictures have them.
    out = bytearray()
    while len(out) < 2 * count:
        out += struct.pack(">H", rng.randrange(0x8000)) * rng.randint(1, 16)
    return bytes(out[: 2 * count])


def cel(rng, width, height):
    # 16 bits per pixel, uncoded, unpacked; the preamble in the control block.
    ccb = b"CCB " + be32(80, 0, 0x00400000) + be32(*[0] * 12) + be32(6 | 0x10, 0, width, height)
    stride = max(8, (2 * width + 3) // 4 * 4)
    rows = b"".join(pixels16(rng, width).ljust(stride, b"\0") for _ in range(height))
    return ccb + b"PDAT" + be32(8 + len(rows)) + rows


def imag(rng, width, height):
    data = pixels16(rng, width * height)
    return b"IMAG" + be32(16, width, height) + b"PDAT" + be32(8 + len(data)) + data


def main():
    root = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    rng = random.Random(3)
    sizes = [(8, 8), (16, 16), (32, 32), (64, 48), (80, 80), (128, 96), (160, 120), (320, 240)]
    for i in range(count):
        folder = os.path.join(root, "DIR%02d" % (i % 20))
        os.makedirs(folder, exist_ok=True)
        width, height = rng.choice(sizes)
        maker, ext = (cel, "CEL") if i % 2 == 0 else (imag, "IMG")
        with open(os.path.join(folder, "P%04d.%s" % (i, ext)), "wb") as f:
            f.write(maker(rng, width, height))
    for i in range(20):
        with open(os.path.join(root, "DIR%02d" % i, "README.TXT"), "wb") as f:
            f.write(b"not a picture\n" * (i + 1))


if __name__ == "__main__":
    main()
