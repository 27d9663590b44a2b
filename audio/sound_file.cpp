/*
 * Picks the reader for a sound by its first 12 bytes: AIFF and AIFC files are loaded whole and
 * parsed from memory, anything else is walked as a stream. The public functions add the source's
 * name to reading errors.
 */
#include "audio/sound_file.h"

#include "audio/aiff.h"
#include "audio/stream_sound.h"
#include "core/file_image.h"

namespace tarnwick {
namespace {

Result<Sound> ReadFrom(ByteSource& source, SoundReading reading) {
    uint8_t lead[12] = {};
    Result<std::size_t> got = source.ReadAt(0, lead, sizeof lead);
    if (!got) return std::move(got).error();
    // Passes the count actually read, so a file shorter than 12 bytes is not judged by the zero
    // padding.
    if (!IsAiff(lead, *got)) return ReadStreamSound(source, reading);
    Result<FileImage> image = ReadFileImage(source);
    if (!image) return std::move(image).error();
    return ReadAiff(image->bytes.get(), static_cast<std::size_t>(image->size), reading);
}

}  // namespace

Result<Sound> ReadSound(ByteSource& source, SoundReading reading) {
    Result<Sound> sound = ReadFrom(source, reading);
    if (!sound) return std::move(sound).error().InFile(source.Name());
    return sound;
}

Result<Sound> ReadSound(const std::string& path, SoundReading reading) {
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(path);
    if (!source) return std::move(source).error();
    return ReadSound(**source, reading);
}

}  // namespace tarnwick
