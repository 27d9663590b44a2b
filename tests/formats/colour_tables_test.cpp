// IMAG pictures whose values go through colour tables: a VDL chunk's, one for the picture
// or one per line, and the 24-bit slide show's fixed table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "core/bytes.h"
#include "core/file_image.h"
#include "formats/cel_builder.h"
#include "formats/imag.h"
#include "formats/vdl.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::AppendBE32;
using testing::AppendTag;

constexpr uint32_t kDmaWords = 0x00200000;  // video on; command count and line count or'ed in

uint32_t Control(uint32_t commands, uint32_t lines) { return kDmaWords | commands << 9 | lines; }
// A colour word writing red, green and blue of register `reg`.
uint32_t Colour(uint32_t reg, uint8_t r, uint8_t g, uint8_t b) { return reg << 24 | uint32_t{r} << 16 | g << 8 | b; }

// One entry: control, three address words, the commands, padding to whole groups of four.
void AppendEntry(std::vector<uint8_t>& out, uint32_t lines, const std::vector<uint32_t>& commands) {
    AppendBE32(out, Control(static_cast<uint32_t>(commands.size()), lines));
    for (int i = 0; i < 3; ++i) AppendBE32(out, 0);
    for (uint32_t c : commands) AppendBE32(out, c);
    for (std::size_t i = (4 + commands.size()) % 4; i != 0 && i < 4; ++i) AppendBE32(out, 0xE1000000);
}

std::vector<uint8_t> VdlBody(uint32_t count, const std::vector<uint8_t>& entries) {
    std::vector<uint8_t> body;
    AppendBE32(body, count);
    body.insert(body.end(), entries.begin(), entries.end());
    return body;
}

uint32_t Word(uint8_t r, uint8_t g, uint8_t b) { return r | uint32_t{g} << 8 | uint32_t{b} << 16; }

TEST(Vdl, ColourWordsSetTheirRegistersFromEntryToEntry) {
    std::vector<uint8_t> entries;
    // Line 0: register 1 all parts, register 2 red only (0x60), background.
    AppendEntry(entries, 1, {Colour(1, 10, 20, 30), 0x60000000 | Colour(2, 99, 98, 97), 0xE0010203});
    // Lines 1-2: register 1's blue alone (0x20); the rest stays.
    AppendEntry(entries, 2, {0x20000000 | Colour(1, 0, 0, 77)});
    // Line 3 to the bottom: register 1's green alone (0x40).
    AppendEntry(entries, 0, {0x40000000 | Colour(1, 0, 55, 0)});
    const std::vector<uint8_t> body = VdlBody(3, entries);
    const Result<VdlTables> tables = ParseVdl(body.data(), body.size(), 6);
    ASSERT_TRUE(tables) << tables.error().Message();
    const uint16_t ones = 1 << 10 | 1 << 5 | 1;  // red, green and blue part 1
    struct Case {
        int32_t line;
        uint16_t value;
        uint32_t word;
    } cases[] = {
        {0, ones, Word(10, 20, 30)},
        {0, 2 << 10, Word(99, 0, 0)},  // red from register 2; green and blue from untouched register 0
        {0, 0, Word(1, 2, 3)},             // all parts 0: the background
        {1, ones, Word(10, 20, 77)},
        {2, ones, Word(10, 20, 77)},
        {3, ones, Word(10, 55, 77)},
        {5, ones, Word(10, 55, 77)},
        {5, 31 << 10, Word(255, 0, 0)},  // untouched registers keep the linear levels
    };
    for (const Case& c : cases)
        EXPECT_EQ(VdlColour(tables->ForLine(c.line), c.value), c.word) << "line " << c.line << " value " << c.value;
}

TEST(Vdl, FixedTableForTopBitWhenTheDisplayControlAsks) {
    std::vector<uint8_t> entries;
    AppendEntry(entries, 0, {0xC2000000, Colour(31, 1, 2, 3)});
    const std::vector<uint8_t> body = VdlBody(1, entries);
    const Result<VdlTables> tables = ParseVdl(body.data(), body.size(), 1);
    ASSERT_TRUE(tables);
    EXPECT_EQ(VdlColour(tables->ForLine(0), 0x7FFF), Word(1, 2, 3));
    EXPECT_EQ(VdlColour(tables->ForLine(0), 0xFFFF), Word(255, 255, 255));
}

TEST(Vdl, BrokenListsAreRefused) {
    std::vector<uint8_t> entry;
    AppendEntry(entry, 0, {Colour(1, 1, 1, 1), Colour(2, 2, 2, 2)});
    const std::vector<uint8_t> whole = VdlBody(1, entry);
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        int32_t lines;
    } cases[] = {
        {"no count", {0, 0}, 4},
        {"count 0", VdlBody(0, entry), 4},
        {"entry header cut", {whole.begin(), whole.begin() + 12}, 4},
        {"commands cut", {whole.begin(), whole.begin() + 4 + 16 + 4}, 4},
        {"no lines", whole, 0},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParseVdl(c.body.data(), c.body.size(), c.lines)) << c.name;
}

TEST(Vdl, LinesBelowTheLastEntryKeepItsTable) {
    std::vector<uint8_t> entries;
    AppendEntry(entries, 1, {Colour(1, 10, 10, 10)});
    AppendEntry(entries, 1, {Colour(1, 20, 20, 20)});
    const std::vector<uint8_t> body = VdlBody(2, entries);
    const Result<VdlTables> tables = ParseVdl(body.data(), body.size(), 4);
    ASSERT_TRUE(tables);
    EXPECT_EQ(VdlColour(tables->ForLine(0), 1), Word(0, 0, 10));
    EXPECT_EQ(VdlColour(tables->ForLine(3), 1), Word(0, 0, 20));
}

// One entry a line, most changing nothing: a table is kept for each change only, not for
// each entry (a list of empty entries once cost 136 bytes of table per 16 bytes of file).
TEST(Vdl, EntriesThatChangeNothingShareTheTableBeforeThem) {
    constexpr uint32_t kLines = 1000;
    std::vector<uint8_t> entries;
    for (uint32_t line = 0; line < kLines; ++line) {
        if (line % 100 == 50)
            AppendEntry(entries, 1, {Colour(1, static_cast<uint8_t>(line / 100), 0, 0)});
        else if (line % 100 == 70)
            AppendEntry(entries, 1, {Colour(1, static_cast<uint8_t>(line / 100), 0, 0)});  // the same again
        else
            AppendEntry(entries, 1, {});
    }
    const std::vector<uint8_t> body = VdlBody(kLines, entries);
    const Result<VdlTables> tables = ParseVdl(body.data(), body.size(), kLines);
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->tables.size(), 11u);  // the linear table and ten changes
    for (const uint32_t line : {0u, 49u, 50u, 99u, 150u, 170u, 999u})
        EXPECT_EQ(VdlColour(tables->ForLine(static_cast<int32_t>(line)), 1 << 10),
                  line < 50 ? Word(8, 0, 0) : Word(static_cast<uint8_t>((line - 50) / 100), 0, 0))
            << "line " << line;
}

TEST(DeepColour, WordsAverageTheirTwoLookedUpHalves) {
    // Levels by part: 0-7 -> 2j, 8-15 -> 2j + 225, 16-31 -> (31 - j) x 16.
    struct Case {
        uint32_t word;
        uint32_t picture;
    } cases[] = {
        {0x7FFF7FFF, Word(0, 0, 0)},          // part 31 in both halves: 0
        {0x42107BDE, Word(128, 128, 128)},    // parts 16 (240) and 30 (16)
        {0x3C000000, Word(127, 0, 0)},        // red part 15 (255) beside part 0 (0)
        {0x42103DEF, Word(247, 247, 247)},    // white as the slide show writes it: 240 and 255
    };
    for (const Case& c : cases) EXPECT_EQ(Deep24Colour(c.word), c.picture) << std::hex << c.word;
}

// Runs of every length to past two groups of 32, against the one-word rule: the processor's
// wide loop must agree with it wherever a run starts and ends.
TEST(DeepColour, RunsAgreeWithTheOneWordRule) {
    std::mt19937 rng(5);
    for (int64_t count = 0; count <= 70; ++count) {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(4 * count));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
        std::vector<uint32_t> out(static_cast<std::size_t>(count) + 1, 0xDEADBEEF);
        MapDeepColour(bytes.data(), count, out.data());
        EXPECT_EQ(out.back(), 0xDEADBEEF) << count;
        for (int64_t i = 0; i < count; ++i) {
            const uint32_t word = static_cast<uint32_t>(ReadBE32(bytes.data() + 4 * i));
            ASSERT_EQ(out[static_cast<std::size_t>(i)], Deep24Colour(word)) << count << " " << i;
        }
    }
}

// Bands of every width to past two groups of 32, each row through its own random table,
// against the one-value rule; zero values show the background.
TEST(Vdl, BandsAgreeWithTheOneValueRule) {
    std::mt19937 rng(9);
    ColourTable upper, lower;
    for (ColourTable* t : {&upper, &lower})
        for (int j = 0; j < 33; ++j) {
            t->red[j] = static_cast<uint8_t>(rng());
            t->green[j] = static_cast<uint8_t>(rng());
            t->blue[j] = static_cast<uint8_t>(rng());
        }
    for (int32_t count = 0; count <= 70; ++count) {
        std::vector<uint8_t> words(static_cast<std::size_t>(4 * count));
        for (uint8_t& b : words) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
        std::vector<uint32_t> top(static_cast<std::size_t>(count) + 1, 0xDEADBEEF), bottom = top;
        MapBandThroughTables(upper, lower, words.data(), count, top.data(), bottom.data());
        EXPECT_EQ(top.back(), 0xDEADBEEF) << count;
        EXPECT_EQ(bottom.back(), 0xDEADBEEF) << count;
        for (int32_t x = 0; x < count; ++x) {
            const uint8_t* w = words.data() + 4 * x;
            ASSERT_EQ(top[static_cast<std::size_t>(x)], VdlColour(upper, ReadBE16(w))) << count << " " << x;
            ASSERT_EQ(bottom[static_cast<std::size_t>(x)], VdlColour(lower, ReadBE16(w + 2))) << count << " " << x;
        }
    }
}

std::vector<uint8_t> Imag(int32_t width, int32_t height, uint8_t depth, const std::vector<uint8_t>& pixels,
                          const std::vector<uint8_t>& vdlBody = {}) {
    std::vector<uint8_t> out;
    AppendTag(out, "IMAG");
    AppendBE32(out, 28);
    AppendBE32(out, static_cast<uint32_t>(width));
    AppendBE32(out, static_cast<uint32_t>(height));
    AppendBE32(out, static_cast<uint32_t>(width * depth / 8));
    for (uint8_t b : {depth, uint8_t{3}, uint8_t{1}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{1}, uint8_t{0}})
        out.push_back(b);
    AppendTag(out, "PDAT");
    AppendBE32(out, static_cast<uint32_t>(8 + pixels.size()));
    out.insert(out.end(), pixels.begin(), pixels.end());
    if (!vdlBody.empty()) {
        AppendTag(out, "VDL ");
        AppendBE32(out, static_cast<uint32_t>(8 + vdlBody.size()));
        out.insert(out.end(), vdlBody.begin(), vdlBody.end());
    }
    return out;
}

Result<ImagPicture> Read(const std::vector<uint8_t>& bytes) {
    Result<FileImage> image = MakeFileImage(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!image) return std::move(image).error();
    return ReadImag(*image);
}

std::vector<uint32_t> Load(const std::vector<uint8_t>& bytes) {
    const Result<ImagPicture> imag = Read(bytes);
    if (!imag) return {};
    return {imag->picture.pixels(), imag->picture.pixels() + imag->picture.pixelCount()};
}

TEST(ImagColourTables, PixelsGoThroughTheirLinesTables) {
    // 2 x 2, two rows to a word: row 0 holds values 1 and 2, row 1 values 1 and 0.
    const std::vector<uint8_t> pixels = {0x04, 0x21, 0x04, 0x21, 0x08, 0x42, 0x00, 0x00};
    std::vector<uint8_t> entries;
    AppendEntry(entries, 1, {Colour(1, 100, 110, 120), Colour(2, 200, 210, 220)});
    AppendEntry(entries, 0, {Colour(1, 1, 2, 3), 0xE0050607});
    EXPECT_EQ(Load(Imag(2, 2, 16, pixels, VdlBody(2, entries))),
              (std::vector<uint32_t>{Word(100, 110, 120), Word(200, 210, 220), Word(1, 2, 3), Word(5, 6, 7)}));
    // Without the chunk the values are colours, as before.
    EXPECT_EQ(Load(Imag(2, 2, 16, pixels)),
              (std::vector<uint32_t>{Rgb555To888(0x0421), Rgb555To888(0x0842), Rgb555To888(0x0421), 0}));
}

TEST(ImagColourTables, ThirtyTwoBitPicturesTakeOneWordAPixel) {
    const std::vector<uint8_t> pixels = {0x42, 0x10, 0x3D, 0xEF, 0x7F, 0xFF, 0x7F, 0xFF,
                                         0x3C, 0x00, 0x00, 0x00, 0x42, 0x10, 0x7B, 0xDE};
    EXPECT_EQ(Load(Imag(2, 2, 32, pixels)),
              (std::vector<uint32_t>{Word(247, 247, 247), 0, Word(127, 0, 0), Word(128, 128, 128)}));
    // Four bytes a pixel: one byte short is refused.
    const std::vector<uint8_t> cut(pixels.begin(), pixels.end() - 12);
    const Result<ImagPicture> refused = Read(Imag(2, 2, 32, cut));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().cause, "the pixels reach past the end of the file");
}

// The development kit's colour bars in three encodings. Decoded right they look alike:
// each encoding rounds the same colours its own way, to within about one 5-bit step.
TEST(ImagColourTables, TheThreeBarsSamplesAgree) {
    std::vector<std::vector<uint32_t>> pictures;
    for (const char* name : {"bars_1vdl.imag", "bars_xvdl.imag", "bars_z24.imag"}) {
        const std::string path = testing::SamplePath(name);
        if (path.empty()) GTEST_SKIP() << "samples not present";
        const Result<ImagPicture> imag = ReadImagFile(path);
        ASSERT_TRUE(imag) << name;
        ASSERT_EQ(imag->picture.width(), 320);
        ASSERT_EQ(imag->picture.height(), 240);
        pictures.emplace_back(imag->picture.pixels(), imag->picture.pixels() + 320 * 240);
    }
    const auto largestDifference = [](uint32_t a, uint32_t b) {
        int largest = 0;
        for (int shift = 0; shift < 24; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
        return largest;
    };
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) {
            int within = 0, largest = 0;
            for (std::size_t p = 0; p < pictures[i].size(); ++p) {
                const int d = largestDifference(pictures[i][p], pictures[j][p]);
                within += d <= 8;
                largest = std::max(largest, d);
            }
            EXPECT_GE(within, 320 * 240 * 995 / 1000) << i << " against " << j;
            EXPECT_LE(largest, 12) << i << " against " << j;
        }
    }
    // Spots of the bars: the top-left bar is blue, the wide band below the middle red.
    const uint32_t blueBar = pictures[2][10 * 320 + 20], redBand = pictures[2][130 * 320 + 20];
    EXPECT_GT(blueBar >> 16 & 0xFF, 200u);
    EXPECT_LT(blueBar & 0xFF, 40u);
    EXPECT_GT(redBand & 0xFF, 200u);
    EXPECT_LT(redBand >> 16 & 0xFF, 40u);
}

}  // namespace
}  // namespace tarnwick
