#pragma once
// A file handle over the POSIX calls, released on every path.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"

namespace tarnwick {

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing regular file read-only, bytes untranslated. On failure errno tells
    // why, EINVAL meaning that something other than a regular file stands there.
    static File OpenRead(const std::string& path);
    // Creates a file for writing, or cuts an existing one to length 0.
    static File Create(const std::string& path);

    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Size in bytes: for a file opened to read, as it was at the open. -1 on failure.
    int64_t Size();
    bool Seek(int64_t offset);
    // Reads up to `count` bytes, retrying short reads; returns the bytes that arrived, -1 on error.
    int64_t Read(void* buffer, std::size_t count);
    // Reads `count` bytes at `offset` in one call where it can, without moving the position
    // that Read and Seek use; returns the bytes that arrived, -1 on error.
    int64_t ReadAt(int64_t offset, void* buffer, std::size_t count);
    // Writes all `count` bytes; false when any could not be written.
    bool Write(const void* buffer, std::size_t count);
    // Closes the handle; false when the close reported an error (a delayed write failure).
    bool Close();

private:
    explicit File(int fd, int64_t size = -1) : fd_(fd), size_(size) {}
    int fd_ = -1;
    int64_t size_ = -1;
};

// Why OpenRead failed, from the errno it left: "not a regular file" for a FIFO, a device
// or a socket, the system's words otherwise.
Error OpenReadError(int errnoValue);

}  // namespace tarnwick
