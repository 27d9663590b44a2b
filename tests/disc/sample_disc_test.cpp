// The sample disc in each of its forms: the same files, byte for byte, and the same as the
// sample files it was made from.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "disc/disc_image.h"
#include "disc/opera_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// Every file of the image by its path.
std::map<std::string, std::vector<uint8_t>> ReadTree(DiscImage& image) {
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> warnings;
    const Status walked = image.Walk("", [&](const std::vector<std::string>& folders, const DiscEntry& entry) -> Status {
        if (entry.IsFolder()) return {};
        const std::string path = JoinImagePath(folders, entry.record.name);
        Result<std::shared_ptr<ByteSource>> source = image.OpenEntry(entry, path);
        if (!source) return std::move(source).error();
        std::vector<uint8_t> bytes(static_cast<std::size_t>((*source)->Size()));
        Result<std::size_t> got = (*source)->ReadAt(0, bytes.data(), bytes.size());
        if (!got) return std::move(got).error();
        EXPECT_EQ(*got, bytes.size()) << path;
        files[path] = std::move(bytes);
        return {};
    }, warnings);
    EXPECT_TRUE(walked.ok()) << walked.error().Message();
    EXPECT_TRUE(warnings.empty());
    return files;
}

TEST(SampleDisc, EveryFormHoldsTheSameFilesAsTheSamples) {
    const std::string iso = testing::SampleDiscPath("Sampler.iso");
    if (iso.empty()) GTEST_SKIP() << "the sample disc is not beside the project";
    Result<std::shared_ptr<DiscImage>> isoImage = DiscImage::Open(iso);
    ASSERT_TRUE(isoImage.ok()) << isoImage.error().Message();
    const std::map<std::string, std::vector<uint8_t>> reference = ReadTree(**isoImage);
    EXPECT_EQ(reference.size(), 151u);

    // The files under Samples/ are the sample files themselves.
    int samples = 0;
    for (const auto& [path, bytes] : reference) {
        if (!path.starts_with("Samples/")) continue;
        const std::string name = std::filesystem::path(path).filename().string();
        ASSERT_FALSE(testing::SamplePath(name).empty()) << name;
        EXPECT_EQ(bytes, testing::ReadAll(testing::SamplePath(name))) << path;
        ++samples;
    }
    EXPECT_EQ(samples, 15);

    for (const char* form : {"Sampler.bin", "Sampler.cue", "Sampler.chd"}) {
        SCOPED_TRACE(form);
        Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(testing::SampleDiscPath(form));
        if (!image && image.error().code == ErrorCode::Unsupported) continue;  // a build without CHD
        ASSERT_TRUE(image.ok()) << image.error().Message();
        std::map<std::string, std::vector<uint8_t>> files = ReadTree(**image);
        // The audio track after the data: 8 seconds from the cue sheet, 10 with the pregap
        // from a bare BIN, which has no cue sheet to tell where the pregap ends.
        ASSERT_EQ(files.count("Track 02"), 1u);
        const std::size_t seconds = std::string(form) == "Sampler.bin" ? 10 : 8;
        EXPECT_EQ(files["Track 02"].size(), 54 + seconds * 75 * 2352);
        files.erase("Track 02");
        EXPECT_TRUE(files == reference);
    }
}

}  // namespace
}  // namespace tarnwick
