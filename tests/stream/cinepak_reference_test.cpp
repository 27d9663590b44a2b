/*
 * Decodes whole clips frame by frame and compares the pixels with a stored RGB decoding of the
 * same clip. Two offsets advance together: one through the encoded file by the length in each
 * frame header, one through the reference by whole pictures. Both must end exactly at the end of
 * their files, so a missing or surplus frame fails as well as a wrong colour.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "stream/cinepak.h"
#include "stream/cinepak_frames.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// Clips encoded and decoded by FFmpeg (see make_cinepak_fixtures.sh beside them).
struct Clip {
    // Serves as the stem of both fixture files and as the test's suffix, so it must keep to
    // letters, digits and underscores.
    const char* name;
    int32_t width, height;
    // FFmpeg's green is y - u / 2 - v with the division rounding towards zero, ours shifts
    // (u + 1) >> 1: they part by one for odd positive u. Red and blue must agree exactly.
    int greenTolerance;
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const Clip& clip, std::ostream* out) {
    *out << clip.name;
}

class CinepakReference : public ::testing::TestWithParam<Clip> {};

TEST_P(CinepakReference, FramesMatchFfmpegsDecoding) {
    const Clip& clip = GetParam();
    const std::filesystem::path dir = std::filesystem::path(TARNWICK_FIXTURES_DIR) / "stream";
    const testing::Bytes encoded = testing::ReadAll(dir / (std::string(clip.name) + ".cvid"));
    const testing::Bytes reference = testing::ReadAll(dir / (std::string(clip.name) + ".rgb"));
    const std::size_t pixels = static_cast<std::size_t>(clip.width) * clip.height;
    // Two empty files would otherwise pass: the loop would not run and both final totals would be
    // 0.
    ASSERT_FALSE(encoded.empty());
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(reference.size() % (pixels * 3), 0u);

    // Decoder and picture live through the whole clip, because later frames may keep blocks and
    // codebook entries from earlier ones.
    CinepakDecoder context;
    std::vector<uint32_t> picture(pixels, 0);
    std::size_t offset = 0, frame = 0;
    for (; offset + 4 <= encoded.size(); ++frame) {
        SCOPED_TRACE(::testing::Message() << clip.name << " frame " << frame);
        // Each frame's header gives its length in bytes 1-3.
        const std::size_t length = std::size_t{encoded[offset + 1]} << 16 |
                                   std::size_t{encoded[offset + 2]} << 8 | encoded[offset + 3];
        ASSERT_LE(offset + length, encoded.size());
        // The reference must hold this whole frame before its pixels are read below.
        ASSERT_LT((frame + 1) * pixels * 3, reference.size() + 1);
        ASSERT_EQ(
            testing::DecodeOutcome(context, encoded.data() + offset, static_cast<int32_t>(length),
                            picture.data(), clip.width, clip.height),
            testing::kDecoded);
        int mismatches = 0;
        for (std::size_t i = 0; i < pixels; ++i) {
            const uint8_t* want = reference.data() + (frame * pixels + i) * 3;
            const uint32_t got = picture[i];
            const int red = got >> 16, green = got >> 8 & 0xFF, blue = got & 0xFF;
            // Testing the top byte also covers red, which is not masked. For u = 3, FFmpeg takes 1
            // from green and this decoder 2, hence the tolerance.
            if (got >> 24 || red != want[0] || blue != want[2] ||
                std::abs(green - want[1]) > clip.greenTolerance) {
                // Three pixels are reported per frame, but the count goes on.
                if (++mismatches <= 3)
                    ADD_FAILURE() << "pixel " << i % clip.width << "," << i / clip.width << ": got "
                                  << std::hex << got << ", FFmpeg " << int{want[0]} << " "
                                  << int{want[1]} << " " << int{want[2]};
            }
        }
        EXPECT_EQ(mismatches, 0);
        offset += length;
    }
    EXPECT_EQ(offset, encoded.size());
    EXPECT_EQ(frame * pixels * 3, reference.size());
}

INSTANTIATE_TEST_SUITE_P(Clips, CinepakReference,
                         ::testing::Values(Clip{"cinepak_colour", 64, 48, 1},
                                           Clip{"cinepak_grey", 48, 32, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick
