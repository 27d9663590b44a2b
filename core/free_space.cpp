/*
 * Compares what a run is about to write with one statvfs snapshot of the folder's file system,
 * bytes first and then file count; the first shortfall decides the message.
 */
#include "core/free_space.h"

#include <sys/statvfs.h>

namespace tarnwick {

Status CheckFreeSpace(const std::string& folder, uint64_t bytes, uint64_t files) {
    struct statvfs fs;
    if (::statvfs(folder.c_str(), &fs) != 0) return {};
    // f_bavail counts the blocks an unprivileged process may use, in units of f_frsize: 1000
    // blocks of 4096 give 4096000 bytes.
    const uint64_t available = uint64_t{fs.f_bavail} * fs.f_frsize;
    if (bytes > available)
        return MakeError(ErrorCode::Refused, "needs " + std::to_string(bytes) + " bytes, its file system has " +
                                                 std::to_string(available) + " bytes free")
            .InFile(folder);
    // A file system that counts no files (f_files 0) has no such limit.
    if (fs.f_files > 0 && files > fs.f_favail)
        return MakeError(ErrorCode::Refused, "needs " + std::to_string(files) + " files, its file system has room for " +
                                                 std::to_string(fs.f_favail) + " more")
            .InFile(folder);
    return {};
}

}  // namespace tarnwick
