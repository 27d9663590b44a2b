/*
 * Builds ANIM files in memory, either whole from a series of pictures or as a copy of an existing
 * file with one frame redrawn. EncodeAnim settles everything the frames share, first their size
 * and then their palette, before it encodes the pixels of each. EncodeAnimFrameLike finds the
 * frame with ReadAnim, reads it as a cel to learn its form, and gathers new chunk bodies under
 * their chunk numbers. ReplaceChunkBodies then puts them in with one call. A failure at any step
 * returns an error and no partial file.
 */
#include "formats/anim_writer.h"

#include <algorithm>
#include <string>

#include "core/bytes.h"
#include "formats/anim.h"
#include "formats/cel_writer.h"
#include "formats/chunk_list.h"

namespace tarnwick {
namespace {

constexpr uint32_t kSingleControlBlock = 1;

std::vector<uint8_t> AnimBody(std::size_t frames, int32_t frameSixtieths) {
    std::vector<uint8_t> body;
    AppendBE32(body, 0);  // version
    AppendBE32(body, kSingleControlBlock);
    AppendBE32(body, static_cast<uint32_t>(frames));
    // The fourth word: 12 bytes into the body and, after the chunk's 8-byte header, 20 into the
    // chunk, where ReadAnim looks for the time per frame.
    AppendBE32(body, static_cast<uint32_t>(frameSixtieths));
    AppendBE32(body, 0);  // first frame
    AppendBE32(body, 0);  // no loops; the one loop record the layout holds stays empty
    for (int i = 0; i < 4; ++i) AppendBE32(body, 0);
    return body;
}

std::string SizeText(PictureSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// Frame `k`, refused when it is not the size its header gave.
Result<Picture> ReadFrame(const PictureReader& frames, std::size_t k) {
    Result<Picture> frame = frames.read(k);
    if (!frame) return frame;
    const PictureSize told = frames.sizes[k];
    // The size checks and the control block rest on the sizes told beforehand, so a picture that
    // decodes to another size must not get through.
    if (frame->width() != told.width || frame->height() != told.height)
        return MakeError(ErrorCode::BadData, "frame " + std::to_string(k) + " is " +
                                                 SizeText({frame->width(), frame->height()}) + ", not the " +
                                                 SizeText(told) + " its header gave");
    return frame;
}

// Matches an offset found by ReadAnim to the chunk that starts exactly there; -1 when the list has
// none.
int64_t ChunkIndexAt(const ChunkList& list, int64_t at) {
    for (std::size_t i = 0; i < list.chunks.size(); ++i)
        if (list.chunks[i].at == at) return static_cast<int64_t>(i);
    return -1;
}

}  // namespace

Result<std::vector<uint8_t>> EncodeAnim(const PictureReader& frames, const CelForm& form, int32_t frameSixtieths) {
    const std::vector<PictureSize>& sizes = frames.sizes;
    if (sizes.empty()) return MakeError(ErrorCode::Usage, "an animation needs a frame");
    // ReadAnim refuses files above the same limit, so a file written here stays within what it
    // accepts.
    if (sizes.size() > kAnimFrameLimit)
        return MakeError(ErrorCode::TooLarge, "an animation has at most " + std::to_string(kAnimFrameLimit) + " frames");
    const PictureSize first = sizes.front();
    for (std::size_t k = 1; k < sizes.size(); ++k)
        if (sizes[k].width != first.width || sizes[k].height != first.height)
            return MakeError(ErrorCode::BadData, "frame " + std::to_string(k) + " is " + SizeText(sizes[k]) +
                                                     "; the first frame is " + SizeText(first));
    // One check does for all frames, since their sizes are known to be equal by now.
    if (Status fits = CheckCelSize(first.width, first.height, form); !fits) return std::move(fits).error();
    std::vector<uint16_t> palette;
    // The one palette serves every frame, so all of them must be seen before the first can be
    // turned into palette values. An uncoded form skips this pass and gets no palette chunk.
    if (!form.uncoded) {
        PictureColours colours;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            Result<Picture> frame = ReadFrame(frames, k);
            if (!frame) return std::move(frame).error();
            colours.Add(*frame);
        }
        Result<std::vector<uint16_t>> made = colours.Palette(form);
        if (!made) return std::move(made).error();
        palette = std::move(made).value();
    }
    std::vector<uint8_t> file;
    // ReadAnim takes a file with a single frame for an animation only when this chunk is there.
    // The control block and palette must also come before the pixel data, as a frame is drawn with
    // the last ones ahead of it.
    AppendChunk(file, "ANIM", AnimBody(sizes.size(), frameSixtieths));
    AppendChunk(file, "CCB ", CcbBody(form, first.width, first.height));
    if (!form.uncoded) AppendChunk(file, "PLUT", PlutBody(palette, form));
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        Result<Picture> frame = ReadFrame(frames, k);
        if (!frame) return std::move(frame).error();
        Result<std::vector<uint32_t>> values = CelValues(*frame, form, palette);
        if (!values) {
            Error error = std::move(values).error();
            // CelValues is given one picture and not its place in the series, so the frame number
            // is added here.
            error.cause = "frame " + std::to_string(k) + ": " + error.cause;
            return error;
        }
        Result<std::vector<uint8_t>> pixels = EncodeCelPixels(*values, first.width, first.height, form);
        if (!pixels) return std::move(pixels).error();
        AppendChunk(file, "PDAT", *pixels);
    }
    return file;
}

Result<std::vector<uint8_t>> EncodeAnimFrameLike(const FileImage& original, int32_t frame, const Picture& picture,
                                                 bool newPalette) {
    Result<AnimFile> anim = ReadAnim(original.bytes.get(), original.size);
    if (!anim) return std::move(anim).error();
    const auto count = static_cast<int32_t>(anim->frames.size());
    // ReadAnim refuses a file without frames, so `count` is at least 1 and the range in the
    // message holds.
    if (frame < 0 || frame >= count)
        return MakeError(ErrorCode::Usage, "there is no frame " + std::to_string(frame) + "; the animation has " +
                                               std::to_string(count) + " frames (0 to " + std::to_string(count - 1) + ")");
    const AnimFrame& at = anim->frames[static_cast<std::size_t>(frame)];
    const FileImage celImage = AnimFrameCel(original.bytes.get(), original.size, at);
    Result<CelFile> cel = ReadCel(celImage);
    if (!cel) return std::move(cel).error();
    const ChunkList list = ListChunks(original.bytes.get(), original.size);
    // New bodies by chunk number. They are collected first and replaced together, so the offsets
    // in `list` keep referring to the original bytes.
    std::map<std::size_t, std::vector<uint8_t>> bodies;
    std::vector<uint16_t> palette;
    const CelForm form = CelForm::Of(*cel);
    // For an uncoded form `newPalette` has no effect, and `palette` stays empty as it does when
    // the old one is kept.
    if (newPalette && !form.uncoded) {
        if (at.plutAt < 0) return MakeError(ErrorCode::Unsupported, "the frame has no palette chunk to replace");
        // The count includes the frame itself: with three frames on one palette it is 3, and the
        // message speaks of 2 others. Sharing goes by the chunk's offset, so equal palettes in
        // separate chunks do not count as shared.
        const auto sharing = std::count_if(anim->frames.begin(), anim->frames.end(),
                                           [&](const AnimFrame& other) { return other.plutAt == at.plutAt; });
        if (sharing > 1)
            return MakeError(ErrorCode::Refused, "a new palette would change the " + std::to_string(sharing - 1) +
                                                     " other frames drawn with it");
        Result<std::vector<uint16_t>> made = PaletteOfPictures({&picture, 1}, form);
        if (!made) return std::move(made).error();
        palette = std::move(made).value();
        const int64_t plut = ChunkIndexAt(list, at.plutAt);
        if (plut < 0) return MakeError(ErrorCode::Unsupported, "the frame's palette is not a chunk of its own");
        bodies[static_cast<std::size_t>(plut)] = PlutBody(palette, form);
    }
    const int64_t pdat = ChunkIndexAt(list, at.pdatAt);
    if (pdat < 0) return MakeError(ErrorCode::Unsupported, "the frame's pixel data is not a chunk of its own");
    // The control block is not among the replaced bodies, so the picture has to be encoded in the
    // form the existing cel already has.
    Result<std::vector<uint8_t>> body = PdatBodyLike(*cel, picture, palette);
    if (!body) return std::move(body).error();
    bodies[static_cast<std::size_t>(pdat)] = std::move(body).value();
    return ReplaceChunkBodies(original.bytes.get(), original.size, list, bodies);
}

}  // namespace tarnwick
