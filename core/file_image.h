#pragma once
// A whole file read into memory, with zeroed slack after its end.

#include <cstdint>
#include <memory>
#include <string>

#include "core/byte_source.h"
#include "core/error.h"

namespace tarnwick {

constexpr int64_t kFileImageLimit = 100'000'000;
// Reads of a payload that runs a little past the end of the file land here.
constexpr int64_t kFileImageSlack = 64;

struct FileImage {
    std::unique_ptr<uint8_t[]> bytes;  // size + kFileImageSlack bytes, the slack zeroed
    int64_t size = 0;
};

// Refused as CannotOpen when the file cannot be opened or read, TooLarge when it is larger
// than kFileImageLimit, OutOfMemory when its memory cannot be had.
Result<FileImage> ReadFileImage(ByteSource& source);
Result<FileImage> ReadFileImage(const std::string& path);

// The same image made from bytes already in memory.
Result<FileImage> MakeFileImage(const uint8_t* data, int64_t size);

// A reader of file images run on the file at `path`; its refusal names the file.
template <typename T>
Result<T> ReadFileWith(const std::string& path, Result<T> (*read)(const FileImage&)) {
    Result<FileImage> image = ReadFileImage(path);
    if (!image) return std::move(image).error();
    Result<T> value = read(*image);
    if (!value) return std::move(value).error().InFile(path);
    return value;
}

}  // namespace tarnwick
