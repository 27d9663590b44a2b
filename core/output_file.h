#pragma once
// An output written whole or not at all: the bytes go to a temporary file in the target's
// folder, which replaces the target only on Commit(). The temporary file has no name until
// then where the file system allows, so that nothing is left behind even by a kill;
// elsewhere it is named, and removed on SIGINT, SIGTERM and SIGHUP. A link standing at the
// target is replaced, never followed. A target the user named that is not a regular file
// (a device, a FIFO, a link to one or to an open descriptor such as /dev/stdout) is written
// into instead: nothing is ever renamed over it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/interrupt_cleanup.h"

namespace tarnwick {

// Who chose the target's name. One the user gave may lead to a device, a FIFO or an open
// descriptor meant to take the bytes (-o /dev/stdout). One made from an input's names (an
// image's entry, an archive's member, a frame number) is never written through: a link or
// special file standing there is replaced like any other file.
enum class Naming { ByUser, FromInput };

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens a temporary file in the target's folder, or the target itself when it is
    // written into.
    static Result<OutputFile> Create(const std::string& target, Naming naming);

    Status Write(const void* data, std::size_t count);
    // Overwrites bytes already written, at `offset` from the start, for a header only known
    // at the end; a target that cannot seek refuses it.
    Status WriteAt(uint64_t offset, const void* data, std::size_t count);
    // Appends up to `count` bytes of the file `source` from `offset`, in the kernel where it
    // can (copy_file_range), else through a buffer. The bytes copied: fewer when the source
    // ends first.
    Result<int64_t> CopyFrom(int source, int64_t offset, int64_t count);
    // Puts the temporary file in the target's place (or ends the writes into the target);
    // the file is closed either way.
    Status Commit();

    // The descriptor written to, for copy calls that take one.
    int fd() const { return fd_; }
    const std::string& target() const { return target_; }
    // The bytes go straight into the target, which may not seek (a FIFO, a terminal).
    bool writesThrough() const { return through_; }

private:
    void Discard();
    bool LinkAs(const std::string& name) const;
    Status LinkUnnamed();
    int fd_ = -1;
    std::string target_;
    bool through_ = false;
    bool unnamed_ = false;
    std::string temporary_;     // the temporary file's name, once it has one
    InterruptCleanup cleanup_;  // holds temporary_ while it is ours to remove
};

// The whole of `data` as the file `target`.
Status WriteWholeFile(const std::string& target, const void* data, std::size_t count, Naming naming);

}  // namespace tarnwick
