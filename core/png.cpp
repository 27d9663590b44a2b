/*
 * Converts between Pictures and PNG files through libpng's simplified API. Writing turns the
 * picture into bitmap-order words, spreads them into RGB or RGBA bytes, encodes those in memory
 * and hands the result to WriteWholeFile. Reading starts with BeginRead, which checks signature,
 * header and pixel limit, before PngSize returns the size or DecodePng allocates and fills a
 * picture. A word's top byte is written as inverted alpha; on reading, only full transparency is
 * kept.
 */
#include "core/png.h"

#include <png.h>

#include <memory>
#include <new>

#include "core/display.h"
#include "core/output_file.h"

namespace tarnwick {
namespace {

constexpr uint32_t kUndrawn = 0xFF000000;

// png_image_free on every way out.
struct ImageGuard {
    png_image& image;
    ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

Status WritePng(const std::string& path, Naming naming, const Picture& picture) {
    const auto noMemory = [&] { return MakeError(ErrorCode::OutOfMemory, "no memory for the PNG file").InFile(path); };
    if (picture.empty()) return MakeError(ErrorCode::BadData, "the picture is empty").InFile(path);
    const std::vector<uint32_t> words = PictureToBitmap(picture);
    const std::size_t count = words.size();
    bool opaque = true;
    // One word with a nonzero top byte is enough to need an alpha channel, so the scan stops
    // there.
    for (std::size_t i = 0; i < count && opaque; ++i) opaque = (words[i] >> 24) == 0;
    const std::size_t channels = opaque ? 3 : 4;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count * channels]);
    if (!bytes) return noMemory();
    uint8_t* out = bytes.get();
    for (const uint32_t w : words) {
        *out++ = static_cast<uint8_t>(w >> 16);
        *out++ = static_cast<uint8_t>(w >> 8);
        *out++ = static_cast<uint8_t>(w);
        // Top byte 0 gives alpha 255, fully drawn; the undrawn mark 0xFF gives alpha 0.
        if (!opaque) *out++ = static_cast<uint8_t>(255 - (w >> 24));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    const ImageGuard guard{image};
    // Encoded in memory, so that the file is written whole or not at all.
    png_alloc_size_t size = 0;
    // A libpng macro that takes image and size by name and runs the encoder without storing, to
    // learn the size. The row stride of 0 means rows packed without padding.
    if (!png_image_write_get_memory_size(image, size, 0, bytes.get(), 0, nullptr)) return noMemory();
    std::unique_ptr<uint8_t[]> encoded(new (std::nothrow) uint8_t[size]);
    if (!encoded) return noMemory();
    if (!png_image_write_to_memory(&image, encoded.get(), &size, 0, bytes.get(), 0, nullptr))
        return MakeError(ErrorCode::WriteFailed, "cannot encode the PNG file").InFile(path);
    return WriteWholeFile(path, encoded.get(), size, naming);
}

bool IsPng(const uint8_t* data, std::size_t size) {
    // The length test comes first because png_sig_cmp reads eight bytes.
    return size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

// The header of the PNG file in `data` read into `image`, its size checked.
Status BeginRead(png_image& image, const uint8_t* data, std::size_t size, int64_t pixelLimit) {
    if (!IsPng(data, size)) return MakeError(ErrorCode::NotThisKind, "not a PNG file");
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return MakeError(ErrorCode::BadData, std::string("damaged PNG file: ") + image.message);
    // Tested on the header, before pixel memory is allocated. A picture exactly at the limit
    // passes: with 16777216, 4096 x 4096 does and 4097 x 4096 doesn't.
    if (int64_t{image.width} * image.height > pixelLimit || image.width > INT32_MAX || image.height > INT32_MAX)
        return MakeError(ErrorCode::TooLarge, "the PNG picture of " + std::to_string(image.width) + "x" +
                                                  std::to_string(image.height) + " has over " +
                                                  std::to_string(pixelLimit) + " pixels");
    return {};
}

Result<PictureSize> PngSize(const uint8_t* data, std::size_t size, int64_t pixelLimit) {
    png_image image{};
    // Set up before BeginRead so that libpng's state is freed on a refusal too; freeing a still
    // zeroed image does nothing.
    const ImageGuard guard{image};
    if (Status read = BeginRead(image, data, size, pixelLimit); !read) return std::move(read).error();
    return PictureSize{static_cast<int32_t>(image.width), static_cast<int32_t>(image.height)};
}

Result<Picture> DecodePng(const uint8_t* data, std::size_t size, int64_t pixelLimit) {
    png_image image{};
    const ImageGuard guard{image};
    if (Status read = BeginRead(image, data, size, pixelLimit); !read) return std::move(read).error();
    Result<Picture> picture = Picture::Allocate(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height),
                                                PixelOrder::RedLow);
    if (!picture) return std::move(picture).error();
    // RGBA bytes in memory are the words r | g << 8 | b << 16 | a << 24 on a little-endian
    // machine; read them as bytes to hold on any.
    image.format = PNG_FORMAT_RGBA;
    // A pixel takes four bytes both as RGBA and as a word, so the file is decoded straight into
    // the picture's own memory.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(picture->pixels());
    if (!png_image_finish_read(&image, nullptr, bytes, 0, nullptr))
        return MakeError(ErrorCode::BadData, std::string("damaged PNG file: ") + image.message);
    uint32_t* words = picture->pixels();
    for (int64_t i = 0; i < picture->pixelCount(); ++i) {
        const uint8_t* p = bytes + 4 * i;
        // The four bytes are read before the word that overlays them is stored, so converting in
        // place works. Hex bytes 10 20 30 80 give 0x00302010, a nonzero alpha being dropped; alpha
        // 0 gives 0xFF000000 whatever the colour.
        words[i] = p[3] == 0 ? kUndrawn : uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    }
    return picture;
}

}  // namespace tarnwick
