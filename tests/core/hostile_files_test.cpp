// Whatever file a user clicks on (damaged, cut short, of another kind, not a file at all),
// reading it, converting its folder and extracting it never change it, and a refusal
// leaves no listing, no open stream and no output behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/big_builder.h"
#include "archive/big_extract.h"
#include "archive/big_listing.h"
#include "formats/cel_builder.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "formats/imag.h"
#include "load/loader.h"
#include "stream/film_stream.h"
#include "stream/stream_builder.h"
#include "support/shell_quote.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Join;
using testing::TempDir;

// The ASCII tag and big-endian words of a file, for the damaged variants below.
void PutBE32At(Bytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

Bytes ValidCel() {
    testing::CelSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.pre0 = testing::DepthCode(8);
    spec.plut = std::vector<uint16_t>(32, 0x7FFF);
    spec.pixels = testing::UnpackedRows(8, 4, {0, 1, 2, 3, 3, 2, 1, 0});
    return testing::BuildCel(spec);
}

Bytes ValidImag() {
    Bytes b = Join({testing::Tag("IMAG"), testing::Be32(24), testing::Be32(2), testing::Be32(2),
                    testing::Be32(16), testing::Be32(0), testing::Tag("PDAT"), testing::Be32(16)});
    for (uint8_t v : {0x00, 0x1F, 0x7C, 0x00, 0x03, 0xE0, 0x7F, 0xFF}) b.push_back(v);
    return b;
}

Bytes ValidStream(int32_t width = 8, int32_t height = 4) {
    return Join({testing::FilmHeader(width, height, 2), testing::FilmFrame(testing::GreyFrame(8, 4, 10)),
                 testing::FilmFrame(testing::GreyFrame(8, 4, 20))});
}

Bytes ValidBig() {
    return testing::BigArchive({testing::Pattern(40, 1), {}, testing::Pattern(3000, 2)});
}

// Every valid file, then each cut at a few lengths and with a few bytes turned over.
std::map<std::string, Bytes> DamagedFolder() {
    const std::map<std::string, Bytes> valid = {
        {"picture.cel", ValidCel()}, {"picture.img", ValidImag()}, {"clip.str", ValidStream()}, {"data.big", ValidBig()}};
    std::map<std::string, Bytes> files = valid;
    for (const auto& [name, bytes] : valid) {
        for (const std::size_t keep : {std::size_t{1}, std::size_t{7}, bytes.size() / 2, bytes.size() - 1})
            files[name + ".cut" + std::to_string(keep)] = Bytes(bytes.begin(), bytes.begin() + static_cast<long>(keep));
        for (const std::size_t at : {std::size_t{4}, std::size_t{5}, bytes.size() / 3}) {
            Bytes flipped = bytes;
            flipped[at] ^= 0xFF;
            files[name + ".flip" + std::to_string(at)] = flipped;
        }
    }
    files["empty"] = {};
    files["ones"] = Bytes(300, 0xFF);
    files["text.txt"] = {'C', 'C', 'B', ' ', 'i', 's', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    return files;
}

struct FileState {
    Bytes bytes;
    fs::file_time_type modified;
    bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> Snapshot(const fs::path& dir) {
    std::map<std::string, FileState> state;
    for (const fs::directory_entry& item : fs::directory_iterator(dir))
        if (item.is_regular_file()) state[item.path().filename()] = {testing::ReadAll(item.path()), item.last_write_time()};
    return state;
}

class HostileFiles : public ::testing::Test {};

TEST_F(HostileFiles, ReadingConvertingAndExtractingLeaveEverySourceAsItWas) {
    TempDir dir;
    const std::map<std::string, Bytes> files = DamagedFolder();
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
    ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder");
    // Times in the past, so that a rewrite with the same bytes would still show.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& [name, bytes] : files) fs::last_write_time(dir.path() / name, past);
    const std::map<std::string, FileState> before = Snapshot(dir.path());

    std::set<std::string> archives;
    for (const char* name : {"pipe", "folder"}) {
        const std::string path = (dir.path() / name).string();
        EXPECT_FALSE(LoadResourceFile(path)) << name;
        EXPECT_FALSE(BigListing::Open(path).ok()) << name;
    }
    for (const auto& [name, bytes] : files) {
        const std::string path = (dir.path() / name).string();
        (void)LoadResourceFile(path);
        (void)LoadResourceFile(path);
        if (const Result<BigListing> listing = BigListing::Open(path)) {
            archives.insert(name);
            (void)ExtractBig(path, *listing);
        }
    }
    std::string command = testing::ShellQuote(TARNWICK_CLI_PATH) + " convert";
    for (const auto& [name, bytes] : files) command += ' ' + testing::ShellQuote((dir.path() / name).string());
    command += ' ' + testing::ShellQuote((dir.path() / "pipe").string()) + ' ' +
               testing::ShellQuote((dir.path() / "folder").string());
    command += " >/dev/null 2>&1";
    // Some of the files are no pictures, so the status is 1; what matters is what it wrote.
    EXPECT_NE(std::system(command.c_str()), -1);

    for (const auto& [name, state] : before) EXPECT_TRUE(Snapshot(dir.path())[name] == state) << name << " changed";
    // Besides the sources: BMP files of the pictures, and a folder per listed archive.
    EXPECT_TRUE(archives.count("data.big"));
    for (const fs::directory_entry& item : fs::directory_iterator(dir.path())) {
        const std::string name = item.path().filename();
        if (before.count(name) || name == "pipe" || name == "folder") continue;
        const bool bmp = name.size() > 4 && name.ends_with(".bmp") && files.count(name.substr(0, name.size() - 4));
        const bool extracted = name.starts_with("ext_") && archives.count(name.substr(4));
        EXPECT_TRUE(bmp || extracted) << "unexpected output " << name;
    }
    EXPECT_TRUE(fs::exists(dir.path() / "picture.cel.bmp"));
    EXPECT_TRUE(fs::exists(dir.path() / "picture.img.bmp"));
}

TEST_F(HostileFiles, RefusedFilesLeaveNoListingNoStreamAndNoOutput) {
    TempDir dir;
    int refusedLoads = 0, refusedProbes = 0;
    for (const auto& [name, bytes] : DamagedFolder()) {
        SCOPED_TRACE(name);
        const std::string path = dir.Write(name, bytes);
        if (!LoadResourceFile(path)) ++refusedLoads;
        if (const Result<BigListing> listing = BigListing::Open(path); !listing) {
            ++refusedProbes;
            EXPECT_EQ(listing.error().code, ErrorCode::NotThisKind);
            EXPECT_FALSE(fs::exists(ExtractFolderPath(path)));
        }
        fs::remove(path);
    }
    // Most of the damage is refused by every reader.
    EXPECT_GT(refusedLoads, 20);
    EXPECT_GT(refusedProbes, 30);
}

TEST_F(HostileFiles, CelChunkSizesThatPointNowhereAreRefused) {
    // "CCB " at 0 with its size at 4; no palette, so "PDAT" stands at 80 with its size at 84.
    struct Case {
        const char* what;
        std::size_t at;
        uint32_t size;
    };
    const Case cases[] = {
        {"control block of size zero", 4, 0},           {"control block of negative size", 4, 0xFFFFFFF0},
        {"control block of the largest size", 4, 0x7FFFFFFF}, {"control block of size 2^31", 4, 0x80000000},
        {"pixel data of size zero", 84, 0},             {"pixel data of negative size", 84, 0xFFFFFFF8},
        {"pixel data of the largest size", 84, 0x7FFFFFFF}, {"pixel data of size 2^31", 84, 0x80000000},
    };
    testing::CelSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.pre0 = testing::DepthCode(8);
    spec.pixels = testing::UnpackedRows(8, 4, {0, 1, 2, 3, 3, 2, 1, 0});
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = testing::BuildCel(spec);
        PutBE32At(b, c.at, c.size);
        const Result<CelFile> cel = ReadCelFile(dir.Write("damaged.cel", b));
        ASSERT_FALSE(cel);
        EXPECT_EQ(cel.error().code, ErrorCode::BadData);
        EXPECT_FALSE(LoadResourceFile(dir.Write("damaged.cel", b)));
    }
}

TEST_F(HostileFiles, StreamsOfOnePixelAndOfWidthsBetweenBlocksPlay) {
    // The frames paint 8 x 4 in whole blocks; the picture is whatever the header says.
    TempDir dir;
    for (const auto& [width, height] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {5, 3}, {7, 4}, {9, 5}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Result<LoadedFile> loaded = LoadResourceFile(dir.Write("odd.str", ValidStream(width, height)));
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(loaded->stream);
        const Picture& picture = loaded->stream->picture();
        ASSERT_EQ(picture.width(), width);
        ASSERT_EQ(picture.height(), height);
        EXPECT_EQ(picture.pixels()[0], testing::GreyWord(10));
        EXPECT_TRUE(loaded->stream->Next());
        const int32_t inside = std::min(width, 8) * std::min(height, 4);
        EXPECT_EQ(std::count(picture.pixels(), picture.pixels() + width * height, testing::GreyWord(20)), inside);
    }
}

// The kind of a refusal as the found inputs' names spell it.
std::string KindName(ErrorCode code) {
    switch (code) {
        case ErrorCode::CannotOpen: return "CannotOpen";
        case ErrorCode::TooLarge: return "TooLarge";
        case ErrorCode::NotThisKind: return "NotThisKind";
        case ErrorCode::NotFound: return "NotFound";
        case ErrorCode::BadData: return "BadData";
        case ErrorCode::Unsupported: return "Unsupported";
        case ErrorCode::OutOfMemory: return "OutOfMemory";
        case ErrorCode::WriteFailed: return "WriteFailed";
        case ErrorCode::Refused: return "Refused";
        case ErrorCode::Usage: return "Usage";
    }
    return "?";
}

// Inputs the fuzz targets turned up, in regress/<reader>/<what>.<result>, the result "read"
// or the kind of the refusal: each gets the result its name gives from its reader, and a
// picture it is accepted as decodes.
TEST_F(HostileFiles, FoundInputsGetTheirDocumentedResult) {
    int checked = 0;
    for (const fs::directory_entry& folder : fs::directory_iterator(fs::path(TARNWICK_FIXTURES_DIR) / "regress")) {
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
            const std::string reader = folder.path().filename(), path = file.path().string();
            SCOPED_TRACE(path);
            const std::string expected = file.path().extension().string().substr(1);
            const auto outcome = [](const auto& result) { return result ? "read" : KindName(result.error().code); };
            std::string result;
            if (reader == "cel") {
                const Result<CelFile> cel = ReadCelFile(path);
                result = outcome(cel);
                if (cel) {
                    EXPECT_TRUE(DecodeCel(*cel));
                }
            } else if (reader == "imag") {
                result = outcome(ReadImagFile(path));
            } else if (reader == "stream") {
                result = outcome(FilmStream::Open(path));
            } else if (reader == "big") {
                result = outcome(BigListing::Open(path));
            }
            EXPECT_EQ(result, expected);
            if (expected == "read") {
                EXPECT_TRUE(LoadResourceFile(path));
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tarnwick
