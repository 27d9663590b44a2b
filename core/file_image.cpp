/*
 * Loads a file, or a copy of bytes in memory, into one buffer with zeroed slack behind it. Both
 * routes get the buffer from AllocateImage and then fill its first `size` bytes.
 */
#include "core/file_image.h"

#include <cstring>
#include <new>

namespace tarnwick {
namespace {

Result<FileImage> AllocateImage(int64_t size) {
    // Checked before allocating, which also keeps the sum with the slack from overflowing.
    if (size < 0 || size > kFileImageLimit)
        return MakeError(ErrorCode::TooLarge, "the file is larger than 100,000,000 bytes");
    FileImage image;
    image.bytes.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(size + kFileImageSlack)]);
    if (!image.bytes) return MakeError(ErrorCode::OutOfMemory, "not enough memory for the file");
    // Only the slack is cleared; the bytes before it are uninitialised until the caller fills
    // them.
    std::memset(image.bytes.get() + size, 0, kFileImageSlack);
    image.size = size;
    return image;
}

}  // namespace

Result<FileImage> ReadFileImage(ByteSource& source) {
    Result<FileImage> image = AllocateImage(source.Size());
    if (!image) return std::move(image).error().InFile(source.Name());
    const auto size = static_cast<std::size_t>(image->size);
    Result<std::size_t> got = source.ReadAt(0, image->bytes.get(), size);
    // A short read without an error means the source ended before its stated size, and is reported
    // as EIO.
    if (!got || *got != size) {
        return got ? SystemError(ErrorCode::CannotOpen, EIO).InFile(source.Name()) : std::move(got).error();
    }
    return image;
}

Result<FileImage> ReadFileImage(const std::string& path) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    return ReadFileImage(**source);
}

Result<FileImage> MakeFileImage(const uint8_t* data, int64_t size) {
    Result<FileImage> image = AllocateImage(size);
    // With size 0 `data` is never touched.
    if (image && size > 0) std::memcpy(image->bytes.get(), data, static_cast<std::size_t>(size));
    return image;
}

}  // namespace tarnwick
