#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stream/cinepak.h"
#include "stream/cinepak_frames.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// The development kit's film: 160x120, 367 frames, each with a 6-byte chunk between the
// frame header and the strip, and the strip's "bottom" giving its height.
TEST(CinepakSample, EveryFrameOfARealFilmDecodes) {
    const std::string path = testing::SamplePath("Ganymede.cv.Moov.FILM");
    if (path.empty()) GTEST_SKIP() << "development-kit samples not present";
    const std::vector<testing::Bytes> frames = testing::FilmFrames(testing::ReadAll(path));
    ASSERT_EQ(frames.size(), 367u);

    constexpr uint32_t kUnwritten = 0xFF000000;
    std::vector<uint32_t> picture(160 * 120, kUnwritten);
    CinepakDecoder context;
    std::vector<uint32_t> first;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(testing::DecodeOutcome(context, frames[i].data(),
                                  static_cast<int32_t>(frames[i].size()), picture.data(), 160, 120),
                  testing::kDecoded)
            << "frame " << i;
        if (i == 0) {
            // The key frame covers the whole picture, bottom rows included.
            EXPECT_TRUE(
                std::none_of(picture.begin(), picture.end(), [](uint32_t w) { return w >> 24; }));
            first = picture;
        }
    }
    EXPECT_NE(picture, first);
}

}  // namespace
}  // namespace tarnwick
