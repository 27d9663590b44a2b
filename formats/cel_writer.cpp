/*
 * Builds CEL files from pictures, either from nothing or on the pattern of an existing file. In
 * both cases a picture becomes palette entries if it needs them, then pixel values, then encoded
 * rows, and an error at any step ends the work before a file is returned. EncodeCel appends fresh
 * chunks, while EncodeCelLike reads the original with ReadCel, makes new bodies only for the
 * chunks that change and leaves the rest to ReplaceChunkBodies.
 */
#include "formats/cel_writer.h"

#include <string>

#include "core/bytes.h"
#include "formats/cel_decoder.h"
#include "formats/chunk_list.h"

namespace tarnwick {
namespace {

constexpr uint32_t kPlutTag = MakeTag("PLUT");
constexpr uint32_t kPdatTag = MakeTag("PDAT");

// A new cel's control block: drawn once at its place, one pixel to a screen pixel, its
// preamble words in the block, the palette loaded when coded.
constexpr uint32_t kNewCelFlags = 0x47660000;
constexpr uint32_t kLoadPaletteFlag = 0x00800000;
constexpr int kCcbHdx = 6, kCcbVdy = 9, kCcbPixc = 12;
constexpr uint32_t kOnePixel = 0x00100000, kOneRow = 0x00010000;  // 12.20 and 16.16 steps
constexpr uint32_t kOpaquePixc = 0x1F001F00;

// The index in `list` of the chunk of `tag` that FindChunk finds, or -1 when it is not
// where the chunks lead (a tag inside another chunk's bytes).
int64_t ChunkTheReaderTakes(const FileImage& image, const ChunkList& list, uint32_t tag) {
    // FindChunk's -1 becomes offset -4, which no listed chunk has, so an absent tag also ends in
    // -1.
    const int32_t k = FindChunk(image.bytes.get(), image.size, tag);
    for (std::size_t i = 0; i < list.chunks.size(); ++i)
        if (list.chunks[i].at == 4 * int64_t{k}) return static_cast<int64_t>(i);
    return -1;
}

}  // namespace

Status CheckSameSize(const Picture& picture, int32_t width, int32_t height) {
    if (picture.width() == width && picture.height() == height) return {};
    return MakeError(ErrorCode::BadData, "the picture is " + std::to_string(picture.width()) + "x" +
                                             std::to_string(picture.height()) + "; the original is " +
                                             std::to_string(width) + "x" + std::to_string(height));
}

std::vector<uint8_t> CcbBody(const CelForm& form, int32_t width, int32_t height) {
    uint32_t ccb[15] = {};
    // kNewCelFlags already contains kCcbPreambleInCcbFlag, so readers take PRE0 and PRE1 from this
    // block and the PDAT chunk of a new cel must hold pixels only.
    ccb[kCcbFlags] = kNewCelFlags | (form.uncoded ? 0 : kLoadPaletteFlag) | (form.packed ? kCcbPackedFlag : 0) |
                     (form.drawsBlack ? kCcbDrawsBlackFlag : 0);
    ccb[kCcbHdx] = kOnePixel;
    ccb[kCcbVdy] = kOneRow;
    ccb[kCcbPixc] = kOpaquePixc;
    ccb[kCcbPre0] = CelPre0(form, height);
    ccb[kCcbPre1] = CelPre1(form, width);
    std::vector<uint8_t> body;
    // Version, 15 control words, width and height make 72 bytes, or 80 with the chunk header.
    // ReadCel finds the sides by counting back from that end, so they must stay last.
    AppendBE32(body, 0);  // version
    for (const uint32_t word : ccb) AppendBE32(body, word);
    AppendBE32(body, static_cast<uint32_t>(width));
    AppendBE32(body, static_cast<uint32_t>(height));
    return body;
}

std::vector<uint8_t> PlutBody(std::span<const uint16_t> palette, const CelForm& form) {
    const auto entries = static_cast<std::size_t>(form.PaletteEntries());
    std::vector<uint8_t> body;
    AppendBE32(body, static_cast<uint32_t>(entries));
    // The count written above and the entries must agree, so a palette shorter than the form asks
    // for is filled up with 0 and a longer one is cut.
    for (std::size_t i = 0; i < entries; ++i) AppendBE16(body, i < palette.size() ? palette[i] : 0);
    return body;
}

Result<std::vector<uint8_t>> EncodeCel(const Picture& picture, const CelForm& form) {
    if (Status fits = CheckCelSize(picture.width(), picture.height(), form); !fits) return std::move(fits).error();
    std::vector<uint16_t> palette;
    // The palette must exist before CelValues runs, since a coded picture's values are found
    // through it. An uncoded form passes it on empty and gets no PLUT chunk.
    if (!form.uncoded) {
        Result<std::vector<uint16_t>> made = PaletteOfPictures({&picture, 1}, form);
        if (!made) return std::move(made).error();
        palette = std::move(made).value();
    }
    Result<std::vector<uint32_t>> values = CelValues(picture, form, palette);
    if (!values) return std::move(values).error();
    Result<std::vector<uint8_t>> pixels = EncodeCelPixels(*values, picture.width(), picture.height(), form);
    if (!pixels) return std::move(pixels).error();
    std::vector<uint8_t> file;
    AppendChunk(file, "CCB ", CcbBody(form, picture.width(), picture.height()));
    if (!form.uncoded) AppendChunk(file, "PLUT", PlutBody(palette, form));
    AppendChunk(file, "PDAT", *pixels);
    return file;
}

Result<std::vector<uint8_t>> PdatBodyLike(const CelFile& cel, const Picture& picture,
                                          std::span<const uint16_t> palette) {
    if (cel.BitsPerPixel() < 0)
        return MakeError(ErrorCode::Unsupported, "depth code " + std::to_string(cel.DepthCode()) + " is not written");
    if (Status same = CheckSameSize(picture, cel.width, cel.height); !same) return std::move(same).error();
    const CelForm form = CelForm::Of(cel);
    std::vector<uint32_t> kept;
    // Only coded 8-bit cels hand their original values to CelValues. For other forms the list
    // stays empty and the old pixels are not decoded.
    if (form.bpp == 8 && !form.uncoded) {
        Result<std::vector<uint32_t>> original = DecodeCelValues8(cel);
        if (!original) return std::move(original).error();
        kept = std::move(original).value();
    }
    Result<std::vector<uint32_t>> values =
        CelValues(picture, form, palette.empty() ? std::span<const uint16_t>(cel.plut) : palette, kept);
    if (!values) return std::move(values).error();
    Result<std::vector<uint8_t>> pixels = EncodeCelPixels(*values, cel.width, cel.height, form);
    if (!pixels) return std::move(pixels).error();
    std::vector<uint8_t> body;
    const uint32_t flags = cel.ccb[kCcbFlags];
    // The reverse of the step in ReadCel that takes the preamble off: the words go back only if
    // they stood in this chunk, one for packed rows and two for unpacked, so the kept control
    // block still describes the data.
    if (!(flags & kCcbPreambleInCcbFlag)) {
        AppendBE32(body, cel.ccb[kCcbPre0]);
        if (!(flags & kCcbPackedFlag)) AppendBE32(body, cel.ccb[kCcbPre1]);
    }
    body.insert(body.end(), pixels->begin(), pixels->end());
    return body;
}

Result<std::vector<uint8_t>> EncodeCelLike(const FileImage& original, const Picture& picture, bool newPalette) {
    Result<CelFile> cel = ReadCel(original);
    if (!cel) return std::move(cel).error();
    // PdatBodyLike checks this again, but testing here reports a wrong size before a palette is
    // made.
    if (Status same = CheckSameSize(picture, cel->width, cel->height); !same) return std::move(same).error();
    const ChunkList list = ListChunks(original.bytes.get(), original.size);
    const int64_t pdat = ChunkTheReaderTakes(original, list, kPdatTag);
    // ReplaceChunkBodies can rewrite only listed chunks, so the chunk that ReadCel used has to be
    // one of them.
    if (pdat < 0) return MakeError(ErrorCode::Unsupported, "the pixel data is not a chunk of its own");
    std::map<std::size_t, std::vector<uint8_t>> bodies;
    const CelForm form = CelForm::Of(*cel);
    std::vector<uint16_t> palette;
    // An uncoded cel has no use for a palette, so newPalette has no effect on it.
    if (newPalette && !form.uncoded) {
        const int64_t plut = ChunkTheReaderTakes(original, list, kPlutTag);
        if (plut < 0) return MakeError(ErrorCode::Unsupported, "the cel has no palette chunk to replace");
        Result<std::vector<uint16_t>> made = PaletteOfPictures({&picture, 1}, form);
        if (!made) return std::move(made).error();
        palette = std::move(made).value();
        bodies[static_cast<std::size_t>(plut)] = PlutBody(palette, form);
    }
    // An empty palette here means the cel's own entries are used, so a colour must be found among
    // those.
    Result<std::vector<uint8_t>> body = PdatBodyLike(*cel, picture, palette);
    if (!body) return std::move(body).error();
    bodies[static_cast<std::size_t>(pdat)] = std::move(body).value();
    return ReplaceChunkBodies(original.bytes.get(), original.size, list, bodies);
}

}  // namespace tarnwick
