/*
 * Reads files into memory whole and checks what surrounds the contents: the zeroed slack behind
 * them, the error code and cause of a refusal, and the largest size accepted.
 */
#include "core/file_image.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

TEST(FileImage, ReadsTheWholeFileAndZeroesTheSlack) {
    testing::TempDir dir;
    const std::string path = dir.Write("f", {1, 2, 3});
    const Result<FileImage> image = ReadFileImage(path);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size, 3);
    EXPECT_EQ(image->bytes[2], 3);
    // The slack lies beyond size, which still counts just the three bytes of the file.
    for (int64_t i = 3; i < 3 + kFileImageSlack; ++i) EXPECT_EQ(image->bytes[i], 0);
}

TEST(FileImage, RefusesMissingFilesAndFoldersAsUnreadable) {
    testing::TempDir dir;
    const Result<FileImage> missing = ReadFileImage((dir.path() / "missing").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::CannotOpen);
    EXPECT_EQ(missing.error().cause, "No such file or directory");
    // Linux lets a folder be opened for reading, so a successful open alone does not prove that
    // there is a file to read.
    const Result<FileImage> folder = ReadFileImage(dir.path().string());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code, ErrorCode::CannotOpen);
    EXPECT_EQ(folder.error().cause, "Is a directory");
}

TEST(FileImage, SizeLimitIsInclusive) {
    testing::TempDir dir;
    const std::string path = (dir.path() / "big").string();
    // Growing an empty file fills it with zeros, so the test needs no buffer of the limit's size.
    std::filesystem::resize_file(dir.Write("big", {}), kFileImageLimit);
    EXPECT_TRUE(ReadFileImage(path));
    std::filesystem::resize_file(path, kFileImageLimit + 1);
    const Result<FileImage> image = ReadFileImage(path);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().code, ErrorCode::TooLarge);
}

}  // namespace
}  // namespace tarnwick
