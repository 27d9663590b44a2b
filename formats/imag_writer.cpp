/*
 * Writes pictures as IMAG files or banner screens, either new or in place of the pixels of an
 * existing file. Both ways share Bands, which packs pairs of rows into 16-bit colours.
 * EncodeImagLike first lets ReadImag settle the kind and size of the original, then overwrites a
 * banner's pixels where they stand or has ReplaceChunkBodies exchange the PDAT body, and refuses
 * the layouts that Bands does not produce.
 */
#include "formats/imag_writer.h"

#include <algorithm>
#include <string>

#include "core/bytes.h"
#include "formats/cel_encoder.h"
#include "formats/cel_writer.h"
#include "formats/chunk_list.h"
#include "formats/pixel_loops.h"

namespace tarnwick {
namespace {

constexpr uint32_t kPdatTag = MakeTag("PDAT");
constexpr uint32_t kVdlTag = MakeTag("VDL ");
constexpr int64_t kImagDepthAt = 20;
constexpr uint32_t kBannerPixelsAt = 24;
constexpr uint32_t kBannerFlags = 0x10000000;  // as the kit's banner screens have it
constexpr std::size_t kBannerTrailer = 64;      // bytes after the pixels
constexpr int32_t kBannerMostSide = 0xFFFF;
constexpr uint8_t kPixelOrderLeftRight = 1;

// Band b holds rows 2b and 2b + 1, a word a column; an odd height's last band has a
// black lower half.
std::vector<uint8_t> Bands(const Picture& picture) {
    const int32_t width = picture.width(), height = picture.height();
    const auto w = static_cast<std::size_t>(width);
    // The number of bands is rounded up: 2 pixels by 3 rows take 2 bands of 8 bytes, 16 in all, of
    // which the last row's lower halves are filler.
    std::vector<uint8_t> out(static_cast<std::size_t>((height + 1) / 2) * w * 4);
    std::vector<uint32_t> upper(w), lower(w);
    WithPixelRuns([&](auto runs) {
        for (int32_t y = 0; y < height; y += 2) {
            runs.To555(picture.row(y), width, 0, upper.data());
            // `lower` still holds the row of the band before, so it has to be cleared when there
            // is no row to put in it.
            if (y + 1 < height) runs.To555(picture.row(y + 1), width, 0, lower.data());
            else std::fill(lower.begin(), lower.end(), 0);
            runs.StoreBE16Pairs(upper.data(), lower.data(), width, out.data() + static_cast<std::size_t>(y / 2) * w * 4);
        }
    });
    return out;
}

Status CheckImagSize(const Picture& picture, ImagKind kind) {
    const std::string size = std::to_string(picture.width()) + "x" + std::to_string(picture.height());
    if (picture.pixelCount() > kImagPixelLimit)
        return MakeError(ErrorCode::TooLarge, "the picture is " + size + "; an IMAG picture has at most 16,777,216 pixels");
    // A banner header stores each side in 16 bits, and a larger one would be cut off without
    // notice.
    if (kind == ImagKind::Banner && std::max(picture.width(), picture.height()) > kBannerMostSide)
        return MakeError(ErrorCode::TooLarge, "the picture is " + size + "; a banner screen's sides are at most 65535");
    return {};
}

}  // namespace

Result<std::vector<uint8_t>> EncodeImag(const Picture& picture, ImagKind kind) {
    if (Status fits = CheckImagSize(picture, kind); !fits) return std::move(fits).error();
    const std::vector<uint8_t> pixels = Bands(picture);
    std::vector<uint8_t> file;
    if (kind == ImagKind::Banner) {
        const uint8_t lead[8] = {0x01, 'A', 'P', 'P', 'S', 'C', 'R', 'N'};
        file.assign(lead, lead + 8);
        AppendBE32(file, static_cast<uint32_t>(pixels.size()));
        // Height comes before width here, the opposite of the IMAG control chunk. With the four
        // words around them the header is 24 bytes, which is kBannerPixelsAt.
        AppendBE16(file, static_cast<uint16_t>(picture.height()));
        AppendBE16(file, static_cast<uint16_t>(picture.width()));
        AppendBE32(file, kBannerFlags);
        AppendBE32(file, 0);
        file.insert(file.end(), pixels.begin(), pixels.end());
        // ReadImag counts the file size less 84 bytes as room for pixels. Header and trailer add
        // 88, so the test passes with 4 bytes to spare.
        file.resize(file.size() + kBannerTrailer, 0);
        return file;
    }
    std::vector<uint8_t> control;
    AppendBE32(control, static_cast<uint32_t>(picture.width()));
    AppendBE32(control, static_cast<uint32_t>(picture.height()));
    // The three words after the 8-byte chunk header put the first layout byte, the depth, at
    // offset 20, where kImagDepthAt looks for it.
    AppendBE32(control, static_cast<uint32_t>(picture.width()) * 2);  // bytes a row
    // 16 bits a pixel, three parts, one plane, RGB, not compressed, 0555, two rows a word.
    const uint8_t layout[8] = {16, 3, 1, 0, 0, 0, kPixelOrderLeftRight, 0};
    control.insert(control.end(), layout, layout + 8);
    AppendChunk(file, "IMAG", control);
    AppendChunk(file, "PDAT", pixels);
    return file;
}

Result<std::vector<uint8_t>> EncodeImagLike(const FileImage& original, const Picture& picture) {
    Result<ImagPicture> read = ReadImag(original);
    if (!read) return std::move(read).error();
    if (Status same = CheckSameSize(picture, read->picture.width(), read->picture.height()); !same)
        return std::move(same).error();
    const std::vector<uint8_t> pixels = Bands(picture);
    const uint8_t* b = original.bytes.get();
    if (read->kind == ImagKind::Banner) {
        // ReadImag accepts an odd-height banner that lacks the filler of its last band. At 100x3
        // it is content with 684 bytes, which leaves 660 after the header, but Bands makes 800 and
        // the copy would run past the file.
        if (original.size - kBannerPixelsAt < static_cast<int64_t>(pixels.size()))
            return MakeError(ErrorCode::Unsupported, "the banner screen's pixels run past the end of the file");
        std::vector<uint8_t> file(b, b + original.size);
        std::copy(pixels.begin(), pixels.end(), file.begin() + kBannerPixelsAt);
        return file;
    }
    const ChunkList list = ListChunks(b, original.size);
    // ReadImag does read such pictures, but with a whole word for each pixel, which Bands does not
    // make.
    if (b[kImagDepthAt] == 32) return MakeError(ErrorCode::Unsupported, "24-bit IMAG pictures are not written");
    // Any listed VDL chunk is refused, even one ReadImag could not parse and so passed over.
    if (FindListedChunk(list, kVdlTag) >= 0)
        return MakeError(ErrorCode::Unsupported, "IMAG pictures drawn through colour tables (VDL) are not written");
    const int64_t pdat = FindListedChunk(list, kPdatTag);
    // The listed chunk must be the one FindChunk led ReadImag to; otherwise the new pixels would
    // go where the reader does not look.
    if (pdat < 0 || list.chunks[static_cast<std::size_t>(pdat)].at != 4 * int64_t{FindChunk(b, original.size, kPdatTag)})
        return MakeError(ErrorCode::Unsupported, "the pixel data is not a chunk of its own");
    return ReplaceChunkBodies(b, original.size, list, {{static_cast<std::size_t>(pdat), pixels}});
}

}  // namespace tarnwick
