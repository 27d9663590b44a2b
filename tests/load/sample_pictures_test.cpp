// Pictures other people made, decoded pixel for pixel as an independent decoder decodes
// them. Its expected picture stands beside each file as a PNG; colours compare at 5 bits
// a component, and its transparent pixels are the ones this decoder leaves undrawn.

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "load/loader.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

struct Rgba {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;  // top row first, four bytes a pixel
};

Rgba ReadPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgba png;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
    image.format = PNG_FORMAT_RGBA;
    png.width = image.width;
    png.height = image.height;
    png.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.bytes.data(), 0, nullptr)) png.bytes.clear();
    png_image_free(&image);
    return png;
}

struct SamplePicture {
    const char* dir;
    const char* name;
};

TEST(SamplePictures, DecodeAsAnIndependentDecoderDoes) {
    const SamplePicture pictures[] = {
        // The development kit's own files.
        {TARNWICK_SAMPLES_DIR, "PoloBalloon.CEL"},
        {TARNWICK_SAMPLES_DIR, "Cockpit.cel"},
        {TARNWICK_SAMPLES_DIR, "alt.cel"},
        {TARNWICK_SAMPLES_DIR, "cloudopaque.cel"},
        {TARNWICK_SAMPLES_DIR, "Sky.img"},
        // Another encoder's, whose packed rows end with a packet reaching into the next row.
        {TARNWICK_ENCODED_DIR, "logo_4bpp_coded_packed.cel"},
        {TARNWICK_ENCODED_DIR, "wizard_8bpp_coded_packed.cel"},
    };
    int checked = 0;
    for (const SamplePicture& p : pictures) {
        const fs::path file = fs::path(p.dir) / p.name;
        const fs::path expected = fs::path(p.dir) / (std::string(p.name) + ".png");
        if (!fs::exists(file) || !fs::exists(expected)) continue;
        ++checked;
        const Result<LoadedFile> loaded = LoadResourceFile(file.string());
        ASSERT_TRUE(loaded) << p.name << ": " << loaded.error().Message();
        const Picture& picture = loaded->shown();
        ASSERT_EQ(picture.order(), PixelOrder::RedLow) << p.name;
        const Rgba png = ReadPng(expected);
        ASSERT_EQ(png.bytes.size(), std::size_t{4} * png.width * png.height) << expected;
        ASSERT_EQ(static_cast<uint32_t>(picture.width()), png.width) << p.name;
        ASSERT_EQ(static_cast<uint32_t>(picture.height()), png.height) << p.name;
        int64_t wrong = 0;
        std::string first;
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x) {
                const uint32_t word = picture.row(y)[x];
                const uint8_t* want = &png.bytes[4 * (static_cast<std::size_t>(y) * png.width + x)];
                const bool undrawn = (word >> 24) == 0xFF;
                const bool black = (word & 0xF8F8F8) == 0;
                const bool sameColour = (word & 0xFF) >> 3 == want[0] >> 3 && (word >> 8 & 0xFF) >> 3 == want[1] >> 3 &&
                                        (word >> 16 & 0xFF) >> 3 == want[2] >> 3;
                // That decoder also leaves out black pixels, as the console does for a cel
                // drawn without a background.
                const bool same = want[3] == 0 ? undrawn || black : !undrawn && sameColour;
                if (same) continue;
                if (wrong++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d,%d): 0x%08X, expected RGBA %u %u %u %u", x, y, word, want[0],
                                  want[1], want[2], want[3]);
                    first = text;
                }
            }
        EXPECT_EQ(wrong, 0) << p.name << " first at " << first;
    }
    if (checked == 0) GTEST_SKIP() << "no sample pictures beside the project";
}

}  // namespace
}  // namespace tarnwick
