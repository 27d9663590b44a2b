#!/usr/bin/env python3
"""Writes the committed seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Seeds are small hand-made files and the test fixtures; run from anywhere. With
--samples DIR --out DIR it instead writes seeds derived from the development-kit samples
into <out>/<target>/, for local runs only: those files are not ours to commit."""
import argparse
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
FIXTURES = ROOT / "tests" / "fixtures"


def be32(*values):
    return b"".join(struct.pack(">I", v & 0xFFFFFFFF) for v in values)


def write(target, name, data, corpus=CORPUS):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def big(members, tail=b""):
    """An archive: count, zero field, entries (id, size, offset), then `tail`."""
    table = b"".join(be32(*m) for m in members)
    return be32(len(members)) + bytes(12) + table + tail


def big_seeds():
    write("big", "one_empty_member", big([(0x2A, 0, 0)]))
    body = bytes(range(48))
    head = 16 + 3 * 12
    write("big", "three_members", big([(1, 16, head), (2, 0, head + 16), (0xAB, 32, head + 16)], body))
    write("big", "member_in_header", big([(7, 28, 0), (8, 1, 27)]))
    write("big", "cut_short", big([(1, 4, 40), (2, 8, 1000)])[:36])
    write("big", "nonzero_field", be32(1, 0, 1, 0) + be32(0, 0, 0))


def cel(width, height, flags, pre0, pixels, plut=None, pre1=0):
    """An 80-byte control block, a palette when given, and the pixel data with its preamble."""
    ccb = b"CCB " + be32(80, 0, flags) + bytes(4 * 12) + be32(pre0, pre1, width, height)
    out = ccb
    if plut is not None:
        out += b"PLUT" + be32(12 + 2 * len(plut), len(plut)) + b"".join(struct.pack(">H", c) for c in plut)
    if not flags & 0x00400000:
        pixels = be32(pre0) + (b"" if flags & 0x200 else be32(pre1)) + pixels
    return out + b"PDAT" + be32(8 + len(pixels)) + pixels


def cel_seeds():
    palette = [0x7FFF, 0x001F, 0x03E0, 0x7C00] * 8
    # 8 bits coded, unpacked: two rows of four values, each row two words.
    write("cel", "coded8_unpacked", cel(4, 2, 0, 5, bytes([0, 1, 2, 3, 0, 0, 0, 0, 3, 2, 1, 0, 0, 0, 0, 0]), palette))
    # 2 bits coded, packed: per row an offset byte, a literal packet of four values, an end.
    row = bytes([2, 0x43, 0x1B, 0x00, 0, 0, 0, 0])
    write("cel", "coded2_packed", cel(4, 2, 0x200, 2, row + row, palette))
    # 16 bits uncoded, preamble in the control block, packed: a repeat packet per row.
    row16 = bytes([0, 2, 0xC3, 0x7C, 0x00, 0, 0, 0])
    write("cel", "uncoded16_packed", cel(4, 2, 0x00400200, 6 | 0x10, row16 + row16))
    # 1 bit coded, unpacked, no palette.
    write("cel", "coded1_unpacked", cel(8, 2, 0, 1, bytes([0xA5, 0, 0, 0, 0, 0, 0, 0, 0x5A, 0, 0, 0, 0, 0, 0, 0])))
    # 6 bits coded, packed, with a chunk before the pixel data.
    row6 = bytes([2, 0x43, 0x04, 0x20, 0xC4, 0, 0, 0])
    # 16 bits uncoded in the frame buffer's layout (PRE1 bit 11): two rows to a word.
    write("cel", "uncoded16_left_right", cel(2, 2, 0x00400000, 6 | 0x10, struct.pack(">4H", 0x001F, 0x7C00, 0x03E0, 0x7FFF), pre1=0x800))
    write("cel", "coded6_packed", cel(4, 2, 0x200, 4, row6 + row6, palette).replace(b"PDAT", b"XTRA" + be32(12, 0) + b"PDAT", 1))


def imag_seeds():
    # 2x3 (odd height) with a chunk between the image chunk and the pixels.
    pixels = struct.pack(">8H", 0x001F, 0x7C00, 0x03E0, 0x7FFF, 0x1234, 0, 0x4321, 0)
    write("imag", "imag_2x3", b"IMAG" + be32(24, 2, 3, 16, 0) + b"XTRA" + be32(8) + b"PDAT" + be32(8 + len(pixels)) + pixels)
    # A 4x2 banner screen: height and width as 16-bit values, pixels from byte 24.
    banner = b"\x01APPSCRN" + be32(0) + struct.pack(">HH", 2, 4) + bytes(8) + bytes(range(16)) + bytes(60)
    write("imag", "banner_4x2", banner)


def imag_colour_seeds():
    # 2x2 through a VDL of two entries (one line each), and a 2x2 of 32 bits per pixel.
    head = lambda depth: b"IMAG" + be32(28, 2, 2, 2 * depth // 8) + bytes([depth, 3, 1, 0, 0, 0, 1, 0])
    pixels = struct.pack(">4H", 0x0421, 0x0421, 0x0842, 0)
    entry = lambda lines, words: be32(0x00200000 | len(words) << 9 | lines, 0, 0, 0) + be32(*words)
    vdl = be32(2) + entry(1, [0x01646E78, 0x02C8D2DC, 0xE1000000, 0xE1000000]) + entry(0, [0xE0050607, 0xC2000000, 0xE1000000, 0xE1000000])
    write("imag", "vdl_two_entries", head(16) + b"PDAT" + be32(8 + len(pixels)) + pixels + b"VDL " + be32(8 + len(vdl)) + vdl)
    deep = be32(0x42103DEF, 0x7FFF7FFF, 0x3C000000, 0x42107BDE)
    write("imag", "deep_2x2", head(32) + b"PDAT" + be32(8 + len(deep)) + deep)


def anim_seeds():
    ccb = b"CCB " + be32(80, 0, 0x00400000) + bytes(4 * 12) + be32(5, 0, 1, 1)
    plut = b"PLUT" + be32(76, 32) + struct.pack(">32H", *([0, 0x7C00] + [0] * 30))
    pdat = lambda v: b"PDAT" + be32(16) + bytes([v]) + bytes(7)
    anim = b"ANIM" + be32(32, 0, 1, 3, 4, 0, 0)
    write("anim", "anim_chunk_three_frames", anim + ccb + plut + pdat(1) + pdat(0) + pdat(1))
    write("anim", "block_per_frame", ccb + plut + pdat(1) + ccb + pdat(1))
    write("anim", "wrapped", b"3DO " + be32(8 + len(ccb + plut) + 32) + ccb + plut + pdat(1) + pdat(1))


def sanm(time, channel, subtype, fields):
    body = be32(time, channel) + subtype + fields
    return b"SANM" + be32(8 + len(body)) + body


def sanm_seeds():
    ccb = lambda w: be32(0x00400000, *([0] * 12), 6 | 0x10, 0, w, 1)
    frame = lambda t, c, colour: sanm(t, c, b"FRME", be32(0) + b"PDAT" + be32(16) + struct.pack(">H", colour) + bytes(6))
    shdr = b"SHDR" + be32(20) + bytes(12)
    write("sanm", "two_channels", shdr + sanm(0, 3, b"AHDR", be32(0, 3, 2, 4)) + sanm(0, 3, b"ACCB", ccb(1)) + frame(0, 3, 0x7C00)
          + sanm(10, 0, b"ACCB", ccb(2)) + frame(10, 0, 0x03E0) + frame(60, 3, 0x001F) + frame(70, 0, 0x7FFF))


def join_seeds():
    imag = b"IMAG" + be32(28, 2, 2, 4) + bytes([16, 3, 1, 0, 0, 0, 1, 0]) + b"PDAT" + be32(16) + struct.pack(">4H", 0x7C00, 0x7C00, 0x001F, 0x001F)
    half = len(imag) // 2
    head = lambda t, data: b"JOIN" + be32(40 + len(data), t, 0) + b"IMAGJHDR" + be32(len(imag), 0, 0, len(data)) + data
    piece = lambda t, data: b"JOIN" + be32(28 + len(data), t, 0) + b"IMAGJDAT" + be32(len(data)) + data
    fill = b"FILL" + be32(12, 0)
    write("join", "two_slides", head(0, imag[:half]) + fill + piece(0, imag[half:]) + head(480, imag) )
    write("join", "missing_piece", head(0, imag[:half]) + head(480, imag))


def film(subtype, fields):
    body = b"FILM" + be32(0) + bytes(8) + subtype + fields
    return body[:4] + be32(len(body)) + body[8:]


def stream_seeds():
    # A one-strip grey key frame of a 4x4 picture: one V1 entry, one block.
    codebook = struct.pack(">HH", 0x2600, 8) + bytes([10, 20, 30, 40])
    blocks = struct.pack(">HH", 0x3200, 5) + bytes([0])
    strip = struct.pack(">HHHHHH", 0x1000, 12 + len(codebook) + len(blocks), 0, 0, 4, 4) + codebook + blocks
    cvid = bytes([0]) + struct.pack(">I", 10 + len(strip))[1:] + struct.pack(">HHH", 4, 4, 1) + strip
    header = film(b"FHDR", be32(0) + b"cvid" + be32(4, 4, 0, 2))
    frame = film(b"FRME", be32(6, len(cvid) + 8) + cvid)
    fill = b"FILL" + be32(12, 0)
    write("stream", "film_two_frames", header + frame + fill + frame)
    write("stream", "ctrl_lead", b"CTRL" + be32(16, 0, 0) + header + frame)
    write("stream", "shdr_between", b"SHDR" + be32(12, 0) + header + frame + b"SHDR" + be32(8) + frame)
    bare = b"FHDR" + be32(0) + b"cvid" + be32(4, 4, 0, 1) + be32(0) + be32(8)
    write("stream", "bare_header", bare + fill + frame)
    write("film_index", "film_two_frames", header + frame + fill + frame)
    write("film_index", "ctrl_lead", b"CTRL" + be32(16, 0, 0) + header + frame)


def sound_chunk(subtype, time, fields, channel=0):
    return b"SNDS" + be32(20 + len(fields), time, channel) + subtype + fields


def sound_header(rate, channels, bits, compression, channel=0):
    fields = be32(0, 8, 0x7500, 0x4000, 0, bits, rate, channels) + compression + be32(2, 0)
    return sound_chunk(b"SHDR", 0, fields, channel)


def sample_chunk(time, data, channel=0):
    return sound_chunk(b"SSMP", time, be32(len(data)) + data, channel)


def stream_sound_seeds():
    steps = bytes([0x02, 0x03, 0xFF, 0x80, 0x7F, 0x11, 0xFD, 0x01])
    write("stream_sound", "sdx2_mono", sound_header(22050, 1, 16, b"SDX2") + sample_chunk(1, steps) + sample_chunk(9, steps))
    write("stream_sound", "sdx2_stereo_channel_1", sound_header(44100, 2, 16, b"SDX2", 1) + sample_chunk(1, steps, 1))
    write("stream_sound", "pcm8", sound_header(22050, 1, 8, bytes(4)) + sample_chunk(0, steps))
    write("stream_sound", "pcm16_odd", sound_header(22050, 1, 16, bytes(4)) + sample_chunk(0, steps[:7]))
    header = film(b"FHDR", be32(0) + b"cvid" + be32(4, 4, 0, 1))
    write("stream_sound", "beside_film", header + sound_header(22050, 1, 16, b"SDX2") + sample_chunk(0, steps))


def aiff_chunk(tag, payload):
    return tag + be32(len(payload)) + payload + (b"\0" if len(payload) % 2 else b"")


def aiff_seeds():
    rate = struct.pack(">HQ", 16383 + 14, 22050 << (63 - 14))
    pcm = bytes([0x12, 0x34, 0x80, 0x00, 0xFF, 0xFE, 0x00, 0x01])
    comm = aiff_chunk(b"COMM", struct.pack(">HIH", 1, 4, 16) + rate)
    write("aiff", "aiff16", aiff_chunk(b"FORM", b"AIFF" + comm + aiff_chunk(b"SSND", be32(0, 0) + pcm)))
    write("aiff", "ssnd_first", aiff_chunk(b"FORM", b"AIFF" + aiff_chunk(b"SSND", be32(0, 0) + pcm) + comm))
    comm8 = aiff_chunk(b"COMM", struct.pack(">HIH", 2, 4, 8) + rate)
    write("aiff", "aiff8_stereo", aiff_chunk(b"FORM", b"AIFF" + comm8 + aiff_chunk(b"SSND", be32(0, 0) + pcm)))
    commc = aiff_chunk(b"COMM", struct.pack(">HIH", 1, 8, 16) + rate + b"SDX2" + bytes([1]) + b"x")
    write("aiff", "aifc_sdx2", aiff_chunk(b"FORM", b"AIFC" + commc + aiff_chunk(b"SSND", be32(0, 0) + pcm)))


def cinepak_seeds():
    # The reference clips, each behind its picture size less one.
    for name, width, height in (("cinepak_colour", 64, 48), ("cinepak_grey", 48, 32)):
        frames = (FIXTURES / "stream" / f"{name}.cvid").read_bytes()
        write("cinepak", name, struct.pack(">HH", width - 1, height - 1) + frames)


def chunks(data):
    """(offset, tag, size) of the chunks of a stream file, while they fit."""
    at = 0
    while at + 8 <= len(data):
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        if size < 8:
            return
        yield at, data[at:at + 4], size
        at += size


def crc16(data, crc=0xFFFF):
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = (crc << 1 ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


def chd_metadata(at, lines):
    """CHT2 track lines chained from `at` on, each with its terminating NUL."""
    out = b""
    for k, line in enumerate(lines):
        text = line.encode() + b"\0"
        following = at + len(out) + 16 + len(text) if k + 1 < len(lines) else 0
        out += b"CHT2\x01" + len(text).to_bytes(3, "big") + following.to_bytes(8, "big") + text
    return out


def chd_header(codecs, frames, map_at, meta_at, hunk_bytes):
    return (b"MComprHD" + be32(124, 5) + codecs.ljust(16, b"\0") + frames.to_bytes(8, "big") + map_at.to_bytes(8, "big")
            + meta_at.to_bytes(8, "big") + be32(hunk_bytes, 2448) + bytes(60))


def chd(frames_per_hunk, data, lines, kinds):
    """A compressed CHD: `kinds` per hunk, "zlib" (cdzl), "plain" or a hunk number to copy;
    a coded map of 4-bit kinds."""
    hunk_bytes = frames_per_hunk * 2448
    count = -(-len(data) // hunk_bytes)
    data = data.ljust(count * hunk_bytes, b"\0")
    meta = chd_metadata(124, lines)
    body, entries = b"", []
    for h, kind in enumerate(kinds[:count]):
        hunk = data[h * hunk_bytes:(h + 1) * hunk_bytes]
        if kind == "plain":
            entries.append((4, hunk_bytes, crc16(hunk)))
            body += hunk
        elif kind == "zlib":
            sectors = b"".join(hunk[f * 2448:f * 2448 + 2352] for f in range(frames_per_hunk))
            subcode = b"".join(hunk[f * 2448 + 2352:(f + 1) * 2448] for f in range(frames_per_hunk))
            pack = lambda b: (lambda z: z.compress(b) + z.flush())(zlib.compressobj(9, zlib.DEFLATED, -15))
            base = pack(sectors)
            stored = bytes(-(-frames_per_hunk // 8)) + struct.pack(">H", len(base)) + base + pack(subcode)
            entries.append((0, len(stored), crc16(hunk)))
            body += stored
        else:
            entries.append((5, kind, 0))
    first = 124 + len(meta)
    raw, at = b"", first
    for kind, value, crc in entries:
        offset = value if kind == 5 else at
        raw += bytes([kind]) + (0 if kind == 5 else value).to_bytes(3, "big") + offset.to_bytes(6, "big") + struct.pack(">H", crc)
        at += 0 if kind == 5 else value
    length_bits = max(e[1] for e in entries if e[0] == 0).bit_length()
    copy_bits = max([e[1] for e in entries if e[0] == 5] + [0]).bit_length()
    bits = "000101001101" + "".join(format(e[0], "04b") for e in entries)
    for kind, value, crc in entries:
        bits += (format(value, f"0{length_bits}b") if kind == 0 else "") + (format(crc, "016b") if kind < 5 else "")
        bits += format(value, f"0{copy_bits}b") if kind == 5 and copy_bits else ""
    bits += "0" * (-len(bits) % 8)
    coded = int(bits, 2).to_bytes(len(bits) // 8, "big")
    map_at = first + len(body)
    coded_map = be32(len(coded)) + first.to_bytes(6, "big") + struct.pack(">H", crc16(raw)) + bytes([length_bits, copy_bits, 0, 0]) + coded
    return chd_header(b"cdzl", count * hunk_bytes, map_at, 124, hunk_bytes) + meta + body + coded_map


def raw_chd(data, lines):
    """An uncompressed CHD of one-frame hunks: the map after the header, the metadata after it,
    each hunk at a multiple of its length; an all-zero hunk is left out."""
    count = len(data) // 2448
    meta = chd_metadata(124 + 4 * count, lines)
    start = -(-(124 + 4 * count + len(meta)) // 2448)
    hunks = [data[h * 2448:(h + 1) * 2448] for h in range(count)]
    index, body = [], b""
    for hunk in hunks:
        index.append(0 if not any(hunk) else start + len(body) // 2448)
        body += hunk if any(hunk) else b""
    head = chd_header(b"", len(data), 124, 124 + 4 * count, 2448) + be32(*index) + meta
    return head.ljust(start * 2448, b"\0") + body


def chd_seeds():
    frame = lambda n: bytes((n * 37 + i * 11) % 256 for i in range(2352)) + bytes(range(96))
    data = b"".join(frame(n) for n in (0, 1, 2, 3, 0, 1, 4)) + bytes(2448)
    lines = ["TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:4 PREGAP:0 PGTYPE:MODE1 PGSUB:NONE POSTGAP:0",
             "TRACK:2 TYPE:AUDIO SUBTYPE:NONE FRAMES:4 PREGAP:2 PGTYPE:VAUDIO PGSUB:NONE POSTGAP:0"]
    write("chd", "every_hunk_kind", chd(2, data, lines, ["zlib", "plain", 0, "zlib"]))
    write("chd", "uncompressed", raw_chd(data[:4 * 2448] + bytes(2448), lines[:1] + [lines[1].replace("FRAMES:4 PREGAP:2", "FRAMES:1 PREGAP:0")]))
    write("chd", "cooked_one_track", chd(4, data[:4 * 2448], ["TRACK:1 TYPE:MODE1 SUBTYPE:NONE FRAMES:4"], ["zlib"]))

def sample_seeds(samples, out):
    for path in sorted(samples.iterdir()):
        data = path.read_bytes()
        if data[:4] == b"FORM" and data[8:12] in (b"AIFF", b"AIFC"):
            # The start of the file, its sizes untouched: the sound data runs past the end.
            write("aiff", path.name, data[:4096], out)
        if b"SNDS" in data:
            # The sound chunks only, each sample chunk cut to its first 512 bytes.
            sound = b""
            for at, tag, length in chunks(data):
                if tag == b"SNDS" and data[at + 16:at + 20] == b"SHDR":
                    sound += data[at:at + length]
                elif tag == b"SNDS" and data[at + 16:at + 20] == b"SSMP" and len(sound) < 8192:
                    sound += sample_chunk(struct.unpack(">I", data[at + 8:at + 12])[0], data[at + 24:at + 24 + 512],
                                     struct.unpack(">I", data[at + 12:at + 16])[0])
            if sound:
                write("stream_sound", path.name, sound, out)
        if data[:4] == b"CCB " and len(data) <= 16384:
            write("cel", path.name, data, out)
        elif data[:4] == b"CCB ":
            # An animation: its first frames.
            write("anim", path.name, data[:16384], out)
        elif data[:4] == b"IMAG":
            # The first rows only: the height cut to 8 and the file cut after them.
            pdat = data.find(b"PDAT")
            width = struct.unpack(">i", data[8:12])[0]
            if pdat >= 0 and pdat % 4 == 0 and width > 0:
                small = data[:12] + be32(8) + data[16:pdat + 8 + width * 8 * 2]
                write("imag", path.name, small, out)
        elif data[:4] in (b"FILM", b"CTRL", b"FILL", b"SHDR"):
            # The stream up to the end of its second frame, and those frames for the decoder.
            frames, end, size = [], 0, None
            for at, tag, length in chunks(data):
                if tag == b"FILM" and data[at + 16:at + 20] == b"FHDR":
                    size = struct.unpack(">II", data[at + 28:at + 36])
                if tag == b"FILM" and data[at + 16:at + 20] == b"FRME":
                    frame_size = struct.unpack(">I", data[at + 24:at + 28])[0]
                    frames.append(data[at + 28:at + 20 + frame_size])
                    end = at + length
                    if len(frames) == 2:
                        break
            if end:
                write("stream", path.name, data[:end], out)
                write("film_index", path.name, data[:end], out)
            if size and frames:
                height, width = size
                write("cinepak", path.name, struct.pack(">HH", width - 1, height - 1) + b"".join(frames), out)


def picture_input_seeds():
    import zlib
    # 2 x 2 RGBA PNG, one pixel transparent, and the same as the BMP Tarnwick writes.
    rows = bytes([0, 248, 0, 0, 255, 0, 248, 0, 255, 0, 0, 0, 248, 255, 0, 0, 0, 0])
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    write("picture_input", "rgba_2x2.png", png)
    pixels = struct.pack("<4I", 0x00F80000, 0xFF000000, 0x000000F8, 0x0000F800)  # bottom row first
    bmp = (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
           + struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 32, 0, len(pixels), 0, 0, 0, 0) + pixels)
    write("picture_input", "bgrx_2x2.bmp", bmp)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--samples", type=pathlib.Path)
    parser.add_argument("--out", type=pathlib.Path)
    args = parser.parse_args()
    if args.samples:
        sample_seeds(args.samples, args.out)
    else:
        cel_seeds()
        imag_seeds()
        imag_colour_seeds()
        anim_seeds()
        sanm_seeds()
        join_seeds()
        stream_seeds()
        stream_sound_seeds()
        aiff_seeds()
        big_seeds()
        cinepak_seeds()
        picture_input_seeds()
        chd_seeds()
