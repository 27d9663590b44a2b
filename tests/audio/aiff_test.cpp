// Hand-made AIFF and AIFC files: codings, chunk order, the extended-float rate, bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "audio/aiff.h"
#include "audio/sound_builder.h"
#include "stream/stream_builder.h"

namespace tarnwick {
namespace {

using testing::AiffFile;
using testing::Bytes;
using testing::CommChunk;
using testing::Extended;
using testing::SsndChunk;

TEST(ExtendedRate, ReadsTheRatesInUseAndKeepsTheOthersAsTheyStand) {
    // As the console's tools store them: sign and exponent, then a 64-bit mantissa.
    const Bytes r44100{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // The exponent is stored with 16383 added and the mantissa has its leading 1 written out.
    // 0x400D gives 14, and 0xAC44 is 44100 in the top 16 bits, where exponent 15 would mean the
    // number itself; one less halves it to 22050. For 8000, 0x400B gives 12, so 0xFA00 = 64000 is
    // divided by 2^3.
    const Bytes r22050{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    const Bytes r8000{0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0};
    const Bytes r11025{0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ExtendedValue(r44100.data()), 44100);
    EXPECT_EQ(ExtendedValue(r22050.data()), 22050);
    EXPECT_EQ(ExtendedValue(r8000.data()), 8000);
    EXPECT_EQ(ExtendedValue(r11025.data()), 11025);
    // Refusals name these, so they must come back as the file has them.
    const Bytes zero(10, 0), negative{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0},
        infinite{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, nan{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0},
        huge{0x40, 0x1E, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ExtendedValue(zero.data()), 0);
    // The top bit of the first byte is the sign: 0xC00E is 0x400E with that bit set.
    EXPECT_EQ(ExtendedValue(negative.data()), -44100);
    // An exponent with all bits set marks both special values. The mantissa tells them apart: its
    // leading bit alone is infinity, a further bit makes it NaN.
    EXPECT_TRUE(std::isinf(ExtendedValue(infinite.data())));
    EXPECT_TRUE(std::isnan(ExtendedValue(nan.data())));
    // 0x401E gives exponent 31, so this is 2^31, one more than an int32_t holds. The value must
    // therefore come back in a wider type than the rate field of a sound.
    EXPECT_EQ(ExtendedValue(huge.data()), 2147483648.0);
}

// One readable file and what ReadAiff must make of it. Samples are 16-bit whatever the coding,
// with the channels interleaved.
struct Case {
    const char* name;
    Bytes file;
    std::vector<int16_t> samples;
    SoundEncoding encoding;
    int32_t rate, channels;
    int warnings;
};

// gtest finds this by argument type, so it must stay in the namespace of Case. Without it a
// failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// 8-bit samples are scaled by 256, so 0x7F becomes 32512 and 0x80 becomes -32768. In SDX2 a byte n
// stands for 2 * n * |n|; an even byte sets the sample, an odd one adds to the previous. So 0x02
// gives 8, 0x03 gives 8 + 18 = 26, and 0xFF, which is -1, gives 26 - 2 = 24.
std::vector<Case> Cases() {
    const Bytes r22050 = Extended(22050);
    return {
        {"aiff_16", AiffFile("AIFF", {CommChunk(1, 2, 16, r22050), SsndChunk({0x12, 0x34, 0x80, 0x00})}),
         {0x1234, -32768}, SoundEncoding::Pcm16, 22050, 1, 0},
        {"aiff_8_stereo", AiffFile("AIFF", {CommChunk(2, 2, 8, Extended(8000)), SsndChunk({0x01, 0xFF, 0x80, 0x7F})}),
         {256, -256, -32768, 32512}, SoundEncoding::Pcm8, 8000, 2, 0},
        // Sound data before the COMM chunk, as some of the console's files have it.
        {"ssnd_first", AiffFile("AIFF", {SsndChunk({0x00, 0x05}), CommChunk(1, 1, 16, r22050)}), {5},
         SoundEncoding::Pcm16, 22050, 1, 0},
        // An odd-sized chunk is padded; the chunk after the pad is read.
        {"odd_chunk_padded",
         AiffFile("AIFF", {testing::AiffChunk("NAME", {'x'}), Bytes{0}, CommChunk(1, 1, 8, r22050), SsndChunk({0x02})}),
         {512}, SoundEncoding::Pcm8, 22050, 1, 0},
        {"aifc_sdx2", AiffFile("AIFC", {CommChunk(1, 3, 16, r22050, "SDX2"), SsndChunk({0x02, 0x03, 0xFF})}),
         {8, 26, 24}, SoundEncoding::Sdx2, 22050, 1, 0},
        {"aifc_none", AiffFile("AIFC", {CommChunk(1, 1, 16, r22050, "NONE"), SsndChunk({0xFF, 0xFF})}), {-1},
         SoundEncoding::Pcm16, 22050, 1, 0},
        // More frames declared than stored: the stored ones, with a warning.
        {"frames_past_data", AiffFile("AIFF", {CommChunk(1, 1000000, 16, r22050), SsndChunk({0x00, 0x07})}), {7},
         SoundEncoding::Pcm16, 22050, 1, 1},
        // Fewer declared than stored: the declared count.
        {"frames_below_data", AiffFile("AIFF", {CommChunk(1, 1, 16, r22050), SsndChunk({0x00, 0x07, 0x00, 0x09})}),
         {7}, SoundEncoding::Pcm16, 22050, 1, 0},
        {"no_frames_no_ssnd", AiffFile("AIFF", {CommChunk(1, 0, 16, r22050)}), {}, SoundEncoding::Pcm16, 22050, 1, 0},
    };
}

class AiffCase : public ::testing::TestWithParam<Case> {};

TEST_P(AiffCase, Decodes) {
    const Case& c = GetParam();
    const auto sound = ReadAiff(c.file.data(), c.file.size());
    // Must be an ASSERT, since the checks below dereference the result.
    ASSERT_TRUE(sound.ok()) << sound.error().Message();
    EXPECT_EQ(sound->samples, c.samples);
    EXPECT_EQ(sound->format.encoding, c.encoding);
    EXPECT_EQ(sound->format.rate, c.rate);
    EXPECT_EQ(sound->format.channels, c.channels);
    EXPECT_EQ(static_cast<int>(sound->warnings.size()), c.warnings);
}

// The case name becomes part of the test name, so it must be unique in the list and use just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, AiffCase, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that must be refused, and the error code that tells why.
struct BadCase {
    const char* name;
    Bytes file;
    ErrorCode code;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class AiffRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(AiffRefused, WithAClearError) {
    const BadCase& c = GetParam();
    const auto sound = ReadAiff(c.file.data(), c.file.size());
    ASSERT_FALSE(sound.ok());
    EXPECT_EQ(sound.error().code, c.code) << sound.error().Message();
    // The cause is the text shown to the user, so a code alone is not enough.
    EXPECT_FALSE(sound.error().cause.empty());
}

// Two big-endian 16-bit samples, 1 and 2, matching the two frames that most of the cases declare.
const Bytes kSamples{0, 1, 0, 2};

// The code depends on how far the file gets. NotThisKind is for input that is no AIFF at all,
// BadData for one whose chunks are missing, too short or contradictory, and Unsupported for a
// depth, coding or channel count that is not handled. A missing SSND is an error here because COMM
// declares 2 frames; with 0 frames, as in no_frames_no_ssnd above, it is accepted. The SSND offset
// of 1000 points past a chunk that holds nothing but its two 4-byte fields.
INSTANTIATE_TEST_SUITE_P(
    Files, AiffRefused,
    ::testing::Values(
        BadCase{"rate_0", AiffFile("AIFF", {CommChunk(1, 2, 16, Extended(0)), SsndChunk(kSamples)}), ErrorCode::BadData},
        BadCase{"no_comm", AiffFile("AIFF", {SsndChunk(kSamples)}), ErrorCode::BadData},
        BadCase{"no_ssnd", AiffFile("AIFF", {CommChunk(1, 2, 16, Extended(22050))}), ErrorCode::BadData},
        BadCase{"comm_too_short", AiffFile("AIFF", {testing::AiffChunk("COMM", Bytes(10, 0))}), ErrorCode::BadData},
        BadCase{"aifc_comm_without_type", AiffFile("AIFC", {CommChunk(1, 2, 16, Extended(22050))}), ErrorCode::BadData},
        BadCase{"ssnd_offset_past_end",
                AiffFile("AIFF", {CommChunk(1, 2, 16, Extended(22050)),
                                  testing::AiffChunk("SSND", testing::Join({testing::Be32(1000), testing::Be32(0)}))}),
                ErrorCode::BadData},
        BadCase{"24_bit", AiffFile("AIFF", {CommChunk(1, 1, 24, Extended(22050)), SsndChunk({1, 2, 3})}),
                ErrorCode::Unsupported},
        BadCase{"ima4", AiffFile("AIFC", {CommChunk(1, 1, 16, Extended(22050), "ima4"), SsndChunk(kSamples)}),
                ErrorCode::Unsupported},
        BadCase{"nine_channels", AiffFile("AIFF", {CommChunk(9, 1, 8, Extended(22050)), SsndChunk(Bytes(9, 0))}),
                ErrorCode::Unsupported},
        BadCase{"not_aiff", testing::AiffChunk("FORM", testing::Tag("ILBM")), ErrorCode::NotThisKind},
        BadCase{"too_short", Bytes{'F', 'O', 'R', 'M'}, ErrorCode::NotThisKind}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick
