// The CD codecs and the sector parity they restore, against hunks compressed here with
// zlib and libzstd, and against the raw sectors of the sample disc's BIN.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disc/chd_builder.h"
#include "disc/chd_cd_codec.h"
#include "disc/chd_crc16.h"
#include "disc/chd_ecc.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

constexpr uint32_t kFrames = 8;

// Frames of the sample disc's first sectors with a subcode pattern of their own; empty
// when the disc is not there.
std::vector<uint8_t> SampleFrames() {
    const std::string bin = testing::DiscSamplePath("Sampler.bin");
    if (bin.empty()) return {};
    const std::vector<uint8_t> bytes = testing::ReadAll(bin);
    std::vector<uint8_t> frames(kFrames * kCdFrameBytes);
    for (uint32_t f = 0; f < kFrames; ++f) {
        std::memcpy(frames.data() + f * kCdFrameBytes, bytes.data() + (16 + f) * 2352, 2352);
        for (uint32_t i = 0; i < kCdSubcodeBytes; ++i) frames[f * kCdFrameBytes + 2352 + i] = static_cast<uint8_t>(f + i);
    }
    return frames;
}

// Lengths around the eight bytes taken at a time and one whole hunk; the values are
// Python's binascii.crc_hqx with a first value of 0xFFFF.
TEST(ChdCrc16, MatchesAnIndependentCcittCrc) {
    const std::string check = "123456789";
    EXPECT_EQ(ChdCrc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x29B1);
    const struct {
        std::size_t size;
        uint16_t crc;
    } cases[] = {{1, 0xD193}, {7, 0xA9FC}, {8, 0xAE14}, {15, 0x1E92}, {8 * kCdFrameBytes, 0x9BA1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.size);
        for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        EXPECT_EQ(ChdCrc16(bytes.data(), bytes.size()), c.crc) << c.size << " bytes";
    }
}

TEST(ChdEcc, RestoresTheSyncAndParityOfRealSectors) {
    const std::vector<uint8_t> frames = SampleFrames();
    if (frames.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    for (uint32_t f = 0; f < kFrames; ++f) {
        const uint8_t* original = frames.data() + f * kCdFrameBytes;
        std::vector<uint8_t> sector(original, original + 2352);
        std::memset(sector.data(), 0, 12);
        std::memset(sector.data() + 2076, 0, 2352 - 2076);
        RestoreSectorSyncAndParity(sector.data());
        EXPECT_EQ(std::memcmp(sector.data(), original, 2352), 0) << "sector " << f;
    }
}

// One cdzs hunk as libzstd compresses it, and the same hunk as cdzl with deflate.
TEST(ChdCdCodec, ZstdAndDeflateHunksGiveBackTheirFrames) {
    std::vector<uint8_t> frames(kFrames * kCdFrameBytes);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<uint8_t>((i * 31) ^ (i >> 9));
    ChdCdDecoder decoder;
    for (const bool zstd : {true, false}) {
        const std::vector<uint8_t> hunk = testing::CompressCdHunk(frames.data(), kFrames, zstd, false);
        std::vector<uint8_t> out(frames.size());
        const Status s = decoder.Decompress(zstd ? ChdCdCodec::Zstd : ChdCdCodec::Zlib, hunk.data(),
                                            static_cast<uint32_t>(hunk.size()), out.data(), static_cast<uint32_t>(out.size()));
        ASSERT_TRUE(s) << s.error().Message();
        EXPECT_TRUE(out == frames) << (zstd ? "cdzs" : "cdzl");
    }
}

TEST(ChdCdCodec, ZstdHunkWithParityLeftOutIsRestored) {
    const std::vector<uint8_t> frames = SampleFrames();
    if (frames.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    const std::vector<uint8_t> hunk = testing::CompressCdHunk(frames.data(), kFrames, true, true);
    ChdCdDecoder decoder;
    std::vector<uint8_t> out(frames.size());
    const Status s = decoder.Decompress(ChdCdCodec::Zstd, hunk.data(), static_cast<uint32_t>(hunk.size()), out.data(),
                                        static_cast<uint32_t>(out.size()));
    ASSERT_TRUE(s) << s.error().Message();
    EXPECT_TRUE(out == frames);
}

// Damage anywhere in a hunk is refused by the decompressor, never read past.
TEST(ChdCdCodec, CutOrLyingHunksAreRefused) {
    std::vector<uint8_t> frames(kFrames * kCdFrameBytes, 0x5A);
    ChdCdDecoder decoder;
    std::vector<uint8_t> out(frames.size());
    for (const bool zstd : {true, false}) {
        const std::vector<uint8_t> hunk = testing::CompressCdHunk(frames.data(), kFrames, zstd, false);
        const ChdCdCodec codec = zstd ? ChdCdCodec::Zstd : ChdCdCodec::Zlib;
        for (std::size_t cut : {std::size_t{0}, std::size_t{2}, hunk.size() / 2, hunk.size() - 1})
            EXPECT_FALSE(decoder.Decompress(codec, hunk.data(), static_cast<uint32_t>(cut), out.data(),
                                            static_cast<uint32_t>(out.size())))
                << "cut at " << cut;
        std::vector<uint8_t> lying = hunk;
        lying[1] = 0xFF;  // the sector parts' length, far past the hunk
        const Status s = decoder.Decompress(codec, lying.data(), static_cast<uint32_t>(lying.size()), out.data(),
                                            static_cast<uint32_t>(out.size()));
        ASSERT_FALSE(s);
        EXPECT_NE(s.error().cause.find("claims"), std::string::npos) << s.error().cause;
    }
}

}  // namespace
}  // namespace tarnwick
