#include "audio/sound_file.h"

#include <cerrno>

#include "audio/aiff.h"
#include "audio/stream_sound.h"
#include "core/file.h"
#include "core/file_image.h"

namespace tarnwick {

Result<Sound> ReadSound(const std::string& path, SoundReading reading) {
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return OpenReadError(errno).InFile(path);
    const int64_t size = file.Size();
    if (size < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    uint8_t lead[12] = {};
    const int64_t got = file.ReadAt(0, lead, sizeof lead);
    if (got < 0) return SystemError(ErrorCode::CannotOpen, errno).InFile(path);
    if (!IsAiff(lead, static_cast<std::size_t>(got))) {
        auto sound = ReadStreamSound(file, size, reading);
        if (!sound) return std::move(sound).error().InFile(path);
        return sound;
    }
    auto image = ReadFileImage(path);
    if (!image) return std::move(image).error();
    auto sound = ReadAiff(image->bytes.get(), static_cast<std::size_t>(image->size), reading);
    if (!sound) return std::move(sound).error().InFile(path);
    return sound;
}

}  // namespace tarnwick
