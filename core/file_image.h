#pragma once
// A whole file read into memory, with zeroed slack after its end.

#include <cstdint>
#include <memory>
#include <string>

namespace tarnwick {

constexpr int64_t kFileImageLimit = 100'000'000;
// Reads of a payload that runs a little past the end of the file land here.
constexpr int64_t kFileImageSlack = 64;

struct FileImage {
    std::unique_ptr<uint8_t[]> bytes;  // size + kFileImageSlack bytes, the slack zeroed
    int64_t size = 0;
};

// 0 read; 1 the file cannot be opened or read; 2 it is larger than kFileImageLimit
// (or the memory for it cannot be had).
int ReadFileImage(const std::string& path, FileImage& image);

// The same image made from bytes already in memory; false over the limit or without memory.
bool MakeFileImage(const uint8_t* data, int64_t size, FileImage& image);

}  // namespace tarnwick
