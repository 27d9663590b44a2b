#include "core/file_image.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

TEST(FileImage, ReadsTheWholeFileAndZeroesTheSlack) {
    testing::TempDir dir;
    const std::string path = dir.Write("f", {1, 2, 3});
    FileImage image;
    ASSERT_EQ(ReadFileImage(path, image), 0);
    ASSERT_EQ(image.size, 3);
    EXPECT_EQ(image.bytes[2], 3);
    for (int64_t i = 3; i < 3 + kFileImageSlack; ++i) EXPECT_EQ(image.bytes[i], 0);
}

TEST(FileImage, RefusesMissingFilesAndFoldersWithOne) {
    testing::TempDir dir;
    FileImage image;
    EXPECT_EQ(ReadFileImage((dir.path() / "missing").string(), image), 1);
    EXPECT_EQ(ReadFileImage(dir.path().string(), image), 1);
}

TEST(FileImage, SizeLimitIsInclusive) {
    testing::TempDir dir;
    const std::string path = (dir.path() / "big").string();
    std::filesystem::resize_file(dir.Write("big", {}), kFileImageLimit);
    FileImage image;
    EXPECT_EQ(ReadFileImage(path, image), 0);
    std::filesystem::resize_file(path, kFileImageLimit + 1);
    EXPECT_EQ(ReadFileImage(path, image), 2);
    EXPECT_FALSE(image.bytes);
}

}  // namespace
}  // namespace tarnwick
