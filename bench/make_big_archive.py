#!/usr/bin/env python3
"""Writes a BIG archive of COUNT members totalling about MEGABYTES MB, and optionally the
same members as separate files (for comparing against copying them one by one)."""
import os
import random
import struct
import sys


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: make_big_archive.py ARCHIVE COUNT MEGABYTES [MEMBERS_DIR]")
    path, count, megabytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    members_dir = sys.argv[4] if len(sys.argv) == 5 else None
    rng = random.Random(1)
    average = megabytes * 1000 * 1000 // count
    sizes = [rng.randint(average // 2, average * 3 // 2) for _ in range(count)]
    if members_dir:
        os.makedirs(members_dir, exist_ok=True)
    offset = 16 + 12 * count
    table = bytearray(struct.pack(">I12x", count))
    for k, size in enumerate(sizes):
        table += struct.pack(">III", 0x100 + k, size, offset)
        offset += size
    with open(path, "wb") as archive:
        archive.write(table)
        for k, size in enumerate(sizes):
            data = rng.randbytes(size)
            archive.write(data)
            if members_dir:
                with open(os.path.join(members_dir, f"{k:04d}.big"), "wb") as member:
                    member.write(data)


if __name__ == "__main__":
    main()
