#include "core/file_image.h"

#include <cstring>
#include <new>

#include "core/file.h"

namespace tarnwick {
namespace {

bool AllocateImage(int64_t size, FileImage& image) {
    image.bytes.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(size + kFileImageSlack)]);
    if (!image.bytes) return false;
    std::memset(image.bytes.get() + size, 0, kFileImageSlack);
    image.size = size;
    return true;
}

}  // namespace

int ReadFileImage(const std::string& path, FileImage& image) {
    image = FileImage{};
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return 1;
    const int64_t size = file.Size();
    if (size < 0) return 1;
    if (size > kFileImageLimit) return 2;
    if (!AllocateImage(size, image)) return 2;
    if (file.Read(image.bytes.get(), static_cast<std::size_t>(size)) != size) {
        image = FileImage{};
        return 1;
    }
    return 0;
}

bool MakeFileImage(const uint8_t* data, int64_t size, FileImage& image) {
    image = FileImage{};
    if (size < 0 || size > kFileImageLimit || !AllocateImage(size, image)) return false;
    if (size > 0) std::memcpy(image.bytes.get(), data, static_cast<std::size_t>(size));
    return true;
}

}  // namespace tarnwick
