/*
 * Checks reads at a given offset, first on File, whose ReadAt must not disturb the position that
 * Read advances, then on the ByteSource that OpenFileSource returns. The source keeps the size it
 * found when opened and reports failures as errors rather than as a count of -1.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/byte_source.h"
#include "core/file.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

TEST(FileReadAt, ReadsWhereAskedAndLeavesThePositionAlone) {
    testing::TempDir dir;
    File file = File::OpenRead(dir.Write("digits", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    ASSERT_TRUE(file.IsOpen());
    char bytes[8] = {};
    // Moves the position to 2. The last read of this test must therefore give "23", whatever the
    // ReadAt calls between them did.
    ASSERT_EQ(file.Read(bytes, 2), 2);
    EXPECT_EQ(file.ReadAt(6, bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "678");
    // Short at the end of the file, nothing past it, nothing before the start.
    EXPECT_EQ(file.ReadAt(7, bytes, 8), 3);
    EXPECT_EQ(std::string(bytes, 3), "789");
    EXPECT_EQ(file.ReadAt(10, bytes, 4), 0);
    EXPECT_EQ(file.ReadAt(-1, bytes, 4), -1);
    // Sequential reads go on where they stopped.
    ASSERT_EQ(file.Read(bytes, 2), 2);
    EXPECT_EQ(std::string(bytes, 2), "23");
}

TEST(FileSource, ReadsTheFileAsItWasWhenOpened) {
    testing::TempDir dir;
    const std::string path = dir.Write("digits", {'0', '1', '2', '3', '4', '5'});
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    ASSERT_TRUE(source) << source.error().Message();
    EXPECT_EQ((*source)->Name(), path);
    EXPECT_EQ((*source)->Size(), 6);
    // Bytes written after the open are not part of it.
    dir.Write("digits", {'0', '1', '2', '3', '4', '5', '6', '7'});
    char bytes[8] = {};
    // Two of the six original bytes remain from offset 4, although the file now holds four there.
    ASSERT_EQ((*source)->ReadAt(4, bytes, 8).value(), 2u);
    EXPECT_EQ(std::string(bytes, 2), "45");
    EXPECT_EQ((*source)->ReadAt(6, bytes, 8).value(), 0u);
    // A negative offset is an error, unlike an offset at the end, which gives a count of 0.
    EXPECT_FALSE((*source)->ReadAt(-1, bytes, 1));

    const Result<std::shared_ptr<ByteSource>> missing = OpenFileSource(dir.path() / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::CannotOpen);
    EXPECT_EQ(missing.error().file, (dir.path() / "none").string());
    EXPECT_FALSE(OpenFileSource(dir.path().string()));
}

}  // namespace
}  // namespace tarnwick
