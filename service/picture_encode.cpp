/*
 * Picks the encoder for a picture, either by trying an original file as each kind in turn or by
 * the kind the caller names. The encoders' bytes and errors are passed back as they are.
 */
#include "service/picture_encode.h"

#include "formats/anim.h"
#include "formats/anim_writer.h"
#include "formats/cel_writer.h"
#include "formats/imag_writer.h"

namespace tarnwick {

Result<std::vector<uint8_t>> EncodeLike(const FileImage& original, const Picture& picture, int32_t frame,
                                        bool newPalette) {
    // Once the original reads as an ANIM, the result of its encoder is final and no other kind is
    // tried.
    if (ReadAnim(original.bytes.get(), original.size))
        return EncodeAnimFrameLike(original, frame, picture, newPalette);
    if (frame != 0) return MakeError(ErrorCode::Usage, "a frame other than 0 is for animations only");
    Result<std::vector<uint8_t>> cel = EncodeCelLike(original, picture, newPalette);
    // Only NotThisKind moves on to the next encoder. Any other error is returned at once, so its
    // cause is not lost behind the general message at the end.
    if (cel || cel.error().code != ErrorCode::NotThisKind) return cel;
    Result<std::vector<uint8_t>> imag = EncodeImagLike(original, picture);
    if (imag || imag.error().code != ErrorCode::NotThisKind) return imag;
    return MakeError(ErrorCode::NotThisKind, "neither a CEL, an IMAG picture, a banner screen nor an ANIM file");
}

Result<std::vector<uint8_t>> EncodeNew(const PictureReader& pictures, const NewFileForm& form) {
    if (pictures.sizes.empty()) return MakeError(ErrorCode::Usage, "no picture");
    // An ANIM takes the reader itself, even for a single picture; the other kinds read picture 0
    // here.
    if (form.kind == EncodeKind::Anim) return EncodeAnim(pictures, form.cel, form.frameSixtieths);
    if (pictures.sizes.size() > 1)
        return MakeError(ErrorCode::Usage, "one picture makes a CEL, IMAG or banner; several an ANIM");
    Result<Picture> picture = pictures.read(0);
    if (!picture) return std::move(picture).error();
    if (form.kind == EncodeKind::Cel) return EncodeCel(*picture, form.cel);
    return EncodeImag(*picture, form.kind == EncodeKind::Banner ? ImagKind::Banner : ImagKind::Imag);
}

}  // namespace tarnwick
