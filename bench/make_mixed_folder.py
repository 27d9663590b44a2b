#!/usr/bin/env python3
"""Writes a folder of COUNT files of mixed kinds made from the real samples, as a copied disc
might hold them: pictures in colour variants, films and sound-only streams cut to their
first part, animations, sound files, BIG archives, and some files that are no 3DO resource
or are cut short. Names are numbered so that the kinds mix in the listing.
Usage: make_mixed_folder.py SAMPLES FOLDER [COUNT]"""
import os
import random
import struct
import sys

PICTURES = ["Cockpit.cel", "PoloBalloon.CEL", "alt.cel", "cloudopaque.cel", "Sky.img",
            "bars_1vdl.imag", "bars_xvdl.imag", "bars_z24.imag"]
FILMS = ["Ganymede.cv.Moov.FILM", "NuPlayer.stream"]
ANIMATIONS = ["globe.anim", "count.sanim"]
SOUNDS = ["Zap.aiff", "Ganymede22.aifc", "bach_M.stream"]
OTHERS = ["Cockpit.cel.png", "Sky.img.png", "SOURCES.md"]
# Kind, weight: pictures dominate a disc's files.
KINDS = [("picture", 60), ("film", 4), ("animation", 6), ("sound", 8), ("archive", 4),
         ("other", 10), ("cut", 8)]


def chunks(data):
    """(tag, start, size) of the top-level chunks of a CEL or IMAG file."""
    at = 0
    while at + 8 <= len(data):
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        if size < 8 or at + size > len(data):
            return
        yield data[at:at + 4], at, size
        at += size


def recoloured(data, rng):
    """The same picture in other colours: palette entries, or an IMAG's pixels, changed by a
    mask. Packed CEL pixel data is left alone, its rows' offsets live in it."""
    out = bytearray(data)
    mask = rng.randrange(1, 0x8000)
    is_imag = data[:4] == b"IMAG"
    for tag, start, size in chunks(data):
        if tag == b"PLUT":
            first, end = start + 12, start + size
        elif tag == b"PDAT" and is_imag:
            first, end = start + 8, start + size
        else:
            continue
        for at in range(first, end - 1, 2):
            word = struct.unpack(">H", out[at:at + 2])[0] ^ mask
            out[at:at + 2] = struct.pack(">H", word)
    return bytes(out)


def archive(rng):
    count = rng.randint(1, 40)
    sizes = [rng.randint(0, 4000) for _ in range(count)]
    table = bytearray(struct.pack(">I12x", count))
    offset = 16 + 12 * count
    for k, size in enumerate(sizes):
        table += struct.pack(">III", 0x100 + k, size, offset)
        offset += size
    return bytes(table) + b"".join(rng.randbytes(size) for size in sizes)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    samples, folder = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 2000
    rng = random.Random(7)
    read = {}

    def sample(name):
        if name not in read:
            with open(os.path.join(samples, name), "rb") as f:
                read[name] = f.read()
        return read[name]

    os.makedirs(folder, exist_ok=True)
    kinds, weights = zip(*KINDS)
    for i in range(count):
        kind = rng.choices(kinds, weights)[0]
        if kind == "picture":
            name = rng.choice(PICTURES)
            data = recoloured(sample(name), rng) if rng.random() < 0.7 else sample(name)
        elif kind == "film":
            # The first quarter megabyte holds the header and the first frames.
            name = rng.choice(FILMS)
            data = sample(name)[:rng.randint(96, 320) * 1024]
        elif kind == "animation":
            name = rng.choice(ANIMATIONS)
            data = sample(name)
        elif kind == "sound":
            name = rng.choice(SOUNDS)
            data = sample(name)[:256 * 1024] if name.endswith(".stream") else sample(name)
        elif kind == "archive":
            name, data = "DATA.BIG", archive(rng)
        elif kind == "other":
            name = rng.choice(OTHERS + ["random.bin", "empty.dat"])
            data = (rng.randbytes(rng.randint(1, 5000)) if name == "random.bin"
                    else b"" if name == "empty.dat" else sample(name))
        else:
            name = rng.choice(PICTURES)
            data = sample(name)[:rng.randint(16, len(sample(name)) // 2)]
        with open(os.path.join(folder, "%04d_%s" % (i, name)), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
