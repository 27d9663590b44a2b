#pragma once
// An output written whole or not at all: the bytes go to a temporary file beside the
// target, which replaces the target only on Commit(). A link standing at the target is
// replaced, never followed; an output dropped before Commit() leaves no trace.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"

namespace tarnwick {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens a temporary file in the target's folder.
    static Result<OutputFile> Create(const std::string& target);

    Status Write(const void* data, std::size_t count);
    // Appends up to `count` bytes of the file `source` from `offset`, in the kernel where it
    // can (copy_file_range), else through a buffer. The bytes copied: fewer when the source
    // ends first.
    Result<int64_t> CopyFrom(int source, int64_t offset, int64_t count);
    // Renames the temporary file over the target; the file is closed either way.
    Status Commit();

    // The descriptor of the temporary file, for copy calls that take one.
    int fd() const { return fd_; }
    const std::string& target() const { return target_; }

private:
    void Discard();
    int fd_ = -1;
    std::string target_;
    std::string temporary_;
};

// The whole of `data` as the file `target`.
Status WriteWholeFile(const std::string& target, const void* data, std::size_t count);

}  // namespace tarnwick
