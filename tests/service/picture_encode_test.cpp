// Pictures written back into the kit's own files and read again, and the refusals.

#include "service/picture_encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/bytes.h"
#include "core/file_image.h"
#include "formats/anim.h"
#include "formats/cel_builder.h"
#include "formats/cel_decoder.h"
#include "formats/cel_picture.h"
#include "formats/cel_reader.h"
#include "formats/cel_writer.h"
#include "formats/chunk_list.h"
#include "formats/imag.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// Checks writing pictures back into existing files with EncodeLike and into new ones with
// EncodeNew and EncodeCel. The round trips decode a file, encode the picture into the same form,
// decode the result and compare pixels, chunks or coded values. The refusal test gives the
// encoders input they can't store and looks for the message. Tests that use sample files skip
// themselves when a sample is not there, while the cels built in memory need none.
constexpr uint32_t kPdatTag = MakeTag("PDAT");

FileImage Image(const std::vector<uint8_t>& bytes) {
    return MakeFileImage(bytes.data(), static_cast<int64_t>(bytes.size())).value();
}

// The picture the loader would show: an ANIM's frame, a CEL, or an IMAG or banner.
Picture Decode(const FileImage& file, int32_t frame) {
    // The readers are tried in turn, and the first that accepts the file decides how it is
    // decoded. The frame number matters for an ANIM alone and must be in range, since it indexes
    // the frames unchecked.
    if (Result<AnimFile> anim = ReadAnim(file.bytes.get(), file.size))
        return PictureOfCel(AnimFrameCel(file.bytes.get(), file.size, anim->frames[static_cast<std::size_t>(frame)])).value();
    if (Result<CelFile> cel = ReadCel(file)) return PictureOfCel(file).value();
    return std::move(ReadImag(file).value().picture);
}

int64_t PixelDataBytes(const FileImage& file, int64_t nth) {
    const ChunkList list = ListChunks(file.bytes.get(), file.size);
    // The count goes down at PDAT chunks alone, because the tag is tested first. Eight bytes are
    // taken off the chunk's size, so 108 gives 100, and -1 means there are too few such chunks.
    for (const ChunkAt& chunk : list.chunks)
        if (chunk.tag == kPdatTag && nth-- == 0) return chunk.size - 8;
    return -1;
}

// A failed ASSERT leaves this helper but not the test that called it. The index is reported as
// column and row: 23 in a picture 10 wide is 3,2.
void ExpectSamePixels(const Picture& a, const Picture& b, const std::string& what) {
    ASSERT_EQ(a.width(), b.width()) << what;
    ASSERT_EQ(a.height(), b.height()) << what;
    for (int64_t i = 0; i < a.pixelCount(); ++i)
        ASSERT_EQ(a.pixels()[i], b.pixels()[i]) << what << " pixel " << i % a.width() << "," << i / a.width();
}

TEST(PictureEncode, KitFilesKeepTheirPixelsAndPackedDataGrowsNoLonger) {
    struct Sample {
        const char* name;
        int32_t frame;
        bool packed;
    };
    // The packed flag chooses the check: packed data may come back shorter, unpacked files must
    // match byte for byte. Frame 22 is the last of the globe's 23.
    const Sample samples[] = {{"PoloBalloon.CEL", 0, true}, {"Cockpit.cel", 0, true},  {"alt.cel", 0, true},
                              {"cloudopaque.cel", 0, false}, {"Sky.img", 0, false},   {"globe.anim", 0, false},
                              {"globe.anim", 22, false}};
    for (const Sample& s : samples) {
        const std::string path = testing::SamplePath(s.name);
        if (path.empty()) GTEST_SKIP() << "samples not present";
        const FileImage original = ReadFileImage(path).value();
        const Picture picture = Decode(original, s.frame);
        const Result<std::vector<uint8_t>> written = EncodeLike(original, picture, s.frame, false);
        ASSERT_TRUE(written) << s.name << ": " << written.error().Message();
        const FileImage again = Image(*written);
        ExpectSamePixels(Decode(again, s.frame), picture, s.name);
        // The packer need not repeat the original's choice of packets, so the length is bounded
        // and the bytes are not compared.
        if (s.packed) EXPECT_LE(PixelDataBytes(again, 0), PixelDataBytes(original, 0)) << s.name;
        // Unpacked pixels have one layout only: the file comes back as it was.
        else EXPECT_EQ(*written, testing::ReadAll(path)) << s.name;
    }
}

TEST(PictureEncode, EveryOtherChunkIsKept) {
    const std::string path = testing::SamplePath("alt.cel");
    if (path.empty()) GTEST_SKIP() << "samples not present";
    const FileImage original = ReadFileImage(path).value();
    const Result<std::vector<uint8_t>> written = EncodeLike(original, Decode(original, 0), 0, false);
    ASSERT_TRUE(written);
    const FileImage again = Image(*written);
    const ChunkList before = ListChunks(original.bytes.get(), original.size);
    const ChunkList after = ListChunks(again.bytes.get(), again.size);
    ASSERT_EQ(before.chunks.size(), after.chunks.size());
    for (std::size_t i = 0; i < before.chunks.size(); ++i) {
        const ChunkAt& b = before.chunks[i];
        const ChunkAt& a = after.chunks[i];
        EXPECT_EQ(a.tag, b.tag);
        // Pixel data may be packed differently, so for this chunk the tag and its place in the
        // order are all that is checked.
        if (b.tag == kPdatTag) continue;
        // With both ends given for both ranges, std::equal also fails when the lengths differ.
        EXPECT_TRUE(std::equal(original.bytes.get() + b.at, original.bytes.get() + b.at + b.size, again.bytes.get() + a.at,
                               again.bytes.get() + a.at + a.size))
            << "chunk " << i;
    }
    // The chunk list must reach the end of the file, so no stray bytes follow the last chunk.
    EXPECT_EQ(after.end, again.size);
}

Picture Filled(int32_t width, int32_t height, uint32_t word) {
    Picture picture = Picture::Allocate(width, height, PixelOrder::RedLow).value();
    std::fill_n(picture.pixels(), picture.pixelCount(), word);
    return picture;
}

// `pictures` as the reader EncodeNew takes, each read as a copy.
PictureReader ReaderOf(std::span<const Picture> pictures) {
    PictureReader reader;
    for (const Picture& picture : pictures) reader.sizes.push_back({picture.width(), picture.height()});
    // The lambda keeps a span and not the pictures, so they must outlive the reader. Each read
    // returns a clone, which the encoder may change without touching the caller's picture.
    reader.read = [pictures](std::size_t k) { return Result<Picture>(pictures[k].Clone()); };
    return reader;
}

Result<std::vector<uint8_t>> EncodeOne(const Picture& picture, const NewFileForm& form) {
    // The span covers the caller's single picture, which stays alive for the whole call.
    return EncodeNew(ReaderOf({&picture, 1}), form);
}

TEST(PictureEncode, Refusals) {
    const std::string balloon = testing::SamplePath("PoloBalloon.CEL");
    const std::string globe = testing::SamplePath("globe.anim");
    if (balloon.empty() || globe.empty()) GTEST_SKIP() << "samples not present";
    const FileImage coded = ReadFileImage(balloon).value();
    const FileImage anim = ReadFileImage(globe).value();
    Picture oneOdd = Decode(coded, 0);
    // Red is the lowest byte, so 0x00123456 is reported as #563412. The row comes first in this
    // access but the message gives x first: (12, 9).
    oneOdd.row(9)[12] = 0x00123456;  // in no palette entry of the balloon's
    Picture manyColours = Decode(coded, 0);
    // These five reds, 8 to 40 in steps of 8, join the four colours left in the rest of the
    // picture, which makes the nine in the message.
    for (int32_t x = 0; x < 5; ++x) manyColours.row(0)[x] = static_cast<uint32_t>(x + 1) << 3;
    const Picture frames[] = {Filled(4, 4, 0xF8), Filled(4, 5, 0xF8)};
    NewFileForm cel;
    CelForm drawsBlack{16, true, false, false, true};

    struct Case {
        const char* what;
        Result<std::vector<uint8_t>> result;
        const char* message;
    };
    // Sizes sit just past a limit where they can: 2049 against 2048, 1025 against 1024, and frame
    // 23 where the numbers end at 22. The row of 2000 is within the width limit, so the limit on
    // row length has to catch it: 1370 pixels of 6 bits are 8220 bits and fit 257 words of 32
    // bits, while 1371 would need 8226.
    const Case cases[] = {
        {"size", EncodeLike(coded, Filled(75, 74, 0xF8), 0, false), "the picture is 75x74; the original is 75x75"},
        {"colour", EncodeLike(coded, oneOdd, 0, false), "the colour #563412 at (12, 9) is in no entry of the palette"},
        {"colours", EncodeLike(coded, manyColours, 0, true), "the picture has 9 colours; a 2-bit coded cel holds at most 4"},
        {"frame", EncodeLike(anim, Filled(50, 50, 0xF8), 23, false), "there is no frame 23; the animation has 23 frames"},
        {"frames", EncodeNew(ReaderOf(frames), {EncodeKind::Anim, CelForm{}, 12}), "frame 1 is 4x5; the first frame is 4x4"},
        {"width", EncodeOne(Filled(2049, 1, 0xF8), cel), "a cel is at most 2048 pixels wide"},
        {"rows", EncodeOne(Filled(1, 1025, 0xF8), cel), "a cel has at most 1024 rows"},
        {"row words", EncodeOne(Filled(2000, 1, 0xF8), {EncodeKind::Cel, CelForm{6, false, false, false, false}, 12}),
         "an unpacked row of 6 bits a pixel holds at most 1370 pixels"},
        {"undrawn", EncodeOne(Filled(3, 3, 0xFF000000), {EncodeKind::Cel, drawsBlack, 12}),
         "the pixel at (0, 0) is transparent, but this cel draws every pixel of its rows"},
        {"not a picture file", EncodeLike(Image({1, 2, 3, 4, 5, 6, 7, 8}), Filled(1, 1, 0), 0, false),
         "neither a CEL, an IMAG picture, a banner screen nor an ANIM file"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.result) << c.what;
        // The message is searched for inside the cause, which may say more around it.
        EXPECT_NE(c.result.error().cause.find(c.message), std::string::npos) << c.what << ": " << c.result.error().cause;
    }
}

// The top three bits of an 8-bit coded pixel are its multiply value: kept with the pixel's
// colour, neutral (7) where the colour changes and in new files.
TEST(PictureEncode, EightBitCodedPixelsKeepTheirMultiplyValues) {
    testing::CelSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.flags = testing::kPreambleInCcb;
    spec.pre0 = testing::DepthCode(8) | 1u << 6;
    spec.pre1 = 3;
    // Every entry has its own colour, 31 for entry 0, 1054 for entry 1 and 2077 for entry 2, so a
    // decoded colour leads back to exactly one entry.
    for (uint16_t k = 0; k < 32; ++k) spec.plut.push_back(static_cast<uint16_t>(k << 10 | (31 - k)));
    // The low five bits are the palette entry: 0xE3 and 0x63 are both entry 3, with multiply
    // values 7 and 3. Such pairs look the same in entry colour, so the value can't be recovered
    // from the palette.
    const std::vector<uint32_t> raw = {0x01, 0x21, 0x42, 0xE3, 0x63, 0x02, 0x81, 0xC1};
    spec.pixels = testing::UnpackedRows(8, 4, raw);
    const FileImage original = Image(testing::BuildCel(spec));
    Picture picture = Decode(original, 0);
    picture.pixels()[1] = picture.pixels()[2];  // entry 2's colour
    std::vector<uint32_t> expected = raw;
    // Pixel 1 was 0x21, entry 1 with value 1. Its new colour is entry 2, so it becomes 7 << 5 | 2,
    // which is 0xE2, and not the 0x42 of the pixel it was copied from.
    expected[1] = 0xE2;
    const CelFile again = ReadCel(Image(EncodeLike(original, picture, 0, false).value())).value();
    // The coded values are compared and not the colours, so that a lost multiply value shows even
    // where the palette entry is right.
    EXPECT_EQ(DecodeCelValues8(again).value(), expected);

    // The kit's alt.cel holds 7 in every pixel; its picture written back keeps each value,
    // packed rows and all.
    const std::string path = testing::SamplePath("alt.cel");
    if (path.empty()) GTEST_SKIP() << "samples not present";
    const FileImage alt = ReadFileImage(path).value();
    const std::vector<uint32_t> before = DecodeCelValues8(ReadCel(alt).value()).value();
    const CelFile altAgain = ReadCel(Image(EncodeLike(alt, Decode(alt, 0), 0, false).value())).value();
    EXPECT_EQ(DecodeCelValues8(altAgain).value(), before);

    // A new file: every pixel neutral, packed or not.
    Picture two = Filled(5, 3, 0x0000F8);
    // One green pixel inside a red row makes the colour change midway, so the packed form has more
    // than one uniform row to handle.
    two.row(1)[2] = 0x00F800;
    for (const bool packed : {true, false}) {
        const CelForm form{8, false, packed, false, false};
        const FileImage made = Image(EncodeCel(two, form).value());
        const std::vector<uint32_t> values = DecodeCelValues8(ReadCel(made).value()).value();
        // Shifting out the five entry bits leaves the multiply value: 0xE1 gives 7.
        for (const uint32_t value : values) EXPECT_EQ(value >> 5, 7u) << "packed " << packed;
    }
}

}  // namespace
}  // namespace tarnwick
