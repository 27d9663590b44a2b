#include "core/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace tarnwick {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name no other output is using: the clock's nanoseconds and the process id, tried
// again on a clash. Created with O_EXCL and mode 0666, so the umask applies as it would to
// a plain create.
int CreateTemporary(const std::string& prefix, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t mix = (static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30)) * 0x9E3779B97F4A7C15ull +
                             static_cast<uint64_t>(::getpid()) + static_cast<uint64_t>(attempt);
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx", static_cast<unsigned long long>(mix >> 16));
        name = prefix + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_), target_(std::move(other.target_)), temporary_(std::move(other.temporary_)) {
    other.fd_ = -1;
    other.temporary_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Discard();
        fd_ = other.fd_;
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        other.fd_ = -1;
        other.temporary_.clear();
    }
    return *this;
}

Result<OutputFile> OutputFile::Create(const std::string& target) {
    std::string prefix = FolderOf(target) + "/." + NameOf(target);
    // A long name would make the temporary name too long; a short one does as well.
    if (NameOf(target).size() > 200) prefix = FolderOf(target) + "/.tarnwick-output";
    std::string name;
    const int fd = CreateTemporary(prefix, name);
    if (fd < 0) return SystemError(ErrorCode::WriteFailed, errno).InFile(target);
    OutputFile out;
    out.fd_ = fd;
    out.target_ = target;
    out.temporary_ = std::move(name);
    return out;
}

Status OutputFile::Write(const void* data, std::size_t count) {
    const auto* in = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd_, in, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SystemError(ErrorCode::WriteFailed, errno).InFile(target_);
        }
        if (n == 0) return SystemError(ErrorCode::WriteFailed, ENOSPC).InFile(target_);
        in += n;
        count -= static_cast<std::size_t>(n);
    }
    return {};
}

Result<int64_t> OutputFile::CopyFrom(int source, int64_t offset, int64_t count) {
    int64_t copied = 0;
    bool inKernel = true;
    constexpr std::size_t kBlock = 1 << 16;
    std::vector<char> buffer;
    while (copied < count) {
        const auto want = static_cast<std::size_t>(std::min<int64_t>(count - copied, 1 << 30));
        ssize_t n;
        if (inKernel) {
            off_t from = offset + copied;
            n = ::copy_file_range(source, &from, fd_, nullptr, want, 0);
            // Across file systems, or where the kernel or the file system cannot: by hand.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                          errno == EBADF || errno == ETXTBSY)) {
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(kBlock);
            n = ::pread(source, buffer.data(), std::min(want, kBlock), offset + copied);
            if (n > 0) {
                if (Status written = Write(buffer.data(), static_cast<std::size_t>(n)); !written)
                    return std::move(written).error();
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            // Which side failed: a write error names the output, a read error the input.
            const int error = errno;
            if (error == ENOSPC || error == EFBIG || error == EDQUOT || error == EROFS || error == EACCES ||
                error == EPERM)
                return SystemError(ErrorCode::WriteFailed, error).InFile(target_);
            return SystemError(ErrorCode::CannotOpen, error, "reading");
        }
        if (n == 0) break;
        copied += n;
    }
    return copied;
}

Status OutputFile::Commit() {
    if (fd_ < 0) return MakeError(ErrorCode::WriteFailed, "the output is already closed").InFile(target_);
    const int closed = ::close(fd_);
    const int closeErrno = errno;
    fd_ = -1;
    if (closed != 0) {
        Discard();
        return SystemError(ErrorCode::WriteFailed, closeErrno).InFile(target_);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int renameErrno = errno;
        Discard();
        return SystemError(ErrorCode::WriteFailed, renameErrno).InFile(target_);
    }
    temporary_.clear();
    return {};
}

void OutputFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

Status WriteWholeFile(const std::string& target, const void* data, std::size_t count) {
    auto out = OutputFile::Create(target);
    if (!out) return std::move(out).error();
    if (auto written = out->Write(data, count); !written) return written;
    return out->Commit();
}

}  // namespace tarnwick
