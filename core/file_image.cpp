#include "core/file_image.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "core/file.h"

namespace tarnwick {
namespace {

Result<FileImage> AllocateImage(int64_t size) {
    if (size < 0 || size > kFileImageLimit)
        return MakeError(ErrorCode::TooLarge, "the file is larger than 100,000,000 bytes", 2);
    FileImage image;
    image.bytes.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(size + kFileImageSlack)]);
    if (!image.bytes) return MakeError(ErrorCode::OutOfMemory, "not enough memory for the file", 2);
    std::memset(image.bytes.get() + size, 0, kFileImageSlack);
    image.size = size;
    return image;
}

Error CannotRead(const std::string& path) {
    Error error = OpenReadError(errno ? errno : EIO).InFile(path);
    error.legacyCode = 1;
    return error;
}

}  // namespace

Result<FileImage> ReadFileImage(const std::string& path) {
    errno = 0;
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return CannotRead(path);
    const int64_t size = file.Size();
    if (size < 0) return CannotRead(path);
    Result<FileImage> image = AllocateImage(size);
    if (!image) return std::move(image).error().InFile(path);
    if (file.Read(image->bytes.get(), static_cast<std::size_t>(size)) != size) return CannotRead(path);
    return image;
}

Result<FileImage> MakeFileImage(const uint8_t* data, int64_t size) {
    Result<FileImage> image = AllocateImage(size);
    if (image && size > 0) std::memcpy(image->bytes.get(), data, static_cast<std::size_t>(size));
    return image;
}

}  // namespace tarnwick
