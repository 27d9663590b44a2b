#include "core/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// The hidden name beside the target that a temporary file takes.
std::string TemporaryPrefix(const std::string& target) {
    // A long name would make the temporary name too long; a short one does as well.
    if (NameOf(target).size() > 200) return FolderOf(target) + "/.tarnwick-output";
    return FolderOf(target) + "/." + NameOf(target);
}

// A name no other output is using: the clock's nanoseconds and the process id, another on
// each attempt.
std::string TemporaryName(const std::string& prefix, int attempt) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t mix = (static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30)) * 0x9E3779B97F4A7C15ull +
                         static_cast<uint64_t>(::getpid()) + static_cast<uint64_t>(attempt);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx", static_cast<unsigned long long>(mix >> 16));
    return prefix + suffix;
}

constexpr int kAttempts = 100;

// What stands at a target that is written into rather than replaced.
struct Through {
    bool into = false;
    int descriptor = -1;  // one of this process's own descriptors that the target names
};

// A link on procfs in /proc/self/fd names a descriptor of this process: writing into a
// copy of it keeps one offset with everything else written there (/dev/stdout).
int OwnDescriptor(const std::string& link) {
    int n = -1, pid = -1;
    char rest = 0;
    if (std::sscanf(link.c_str(), "/proc/self/fd/%d%c", &n, &rest) == 1 ||
        std::sscanf(link.c_str(), "/proc/thread-self/fd/%d%c", &n, &rest) == 1)
        return n;
    if (std::sscanf(link.c_str(), "/proc/%d/fd/%d%c", &pid, &n, &rest) == 2 && pid == ::getpid()) return n;
    return -1;
}

// Follows the links at `target` one by one: written into when they end at something that
// is neither a regular file nor a folder, or pass through a process's descriptor. Nothing
// there, a dangling link or a loop: the target is made or the link replaced.
Through FindThrough(const std::string& target) {
    std::string path = target;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return {};
        if (!S_ISLNK(st.st_mode)) return {!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode), -1};
        const int link = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct statfs fs {};
        const bool proc = link >= 0 && ::fstatfs(link, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
        if (link >= 0) ::close(link);
        if (proc) return {true, OwnDescriptor(path)};
        char next[4096];
        const ssize_t n = ::readlink(path.c_str(), next, sizeof next - 1);
        if (n <= 0) return {};
        next[n] = 0;
        path = next[0] == '/' ? std::string(next) : FolderOf(path) + "/" + next;
    }
    return {};
}

// An unnamed file in `folder`, or -1 where the file system or kernel has none. It is
// linked in through /proc/self/fd, which must be there.
int CreateUnnamed(const std::string& folder) {
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    if (!linkable) return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_),
      target_(std::move(other.target_)),
      through_(other.through_),
      unnamed_(other.unnamed_),
      temporary_(std::move(other.temporary_)),
      cleanup_(std::move(other.cleanup_)) {
    other.fd_ = -1;
    other.temporary_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Discard();
        fd_ = other.fd_;
        target_ = std::move(other.target_);
        through_ = other.through_;
        unnamed_ = other.unnamed_;
        temporary_ = std::move(other.temporary_);
        cleanup_ = std::move(other.cleanup_);
        other.fd_ = -1;
        other.temporary_.clear();
    }
    return *this;
}

Result<OutputFile> OutputFile::Create(const std::string& target, Naming naming) {
    OutputFile out;
    out.target_ = target;
    if (const Through through = naming == Naming::ByUser ? FindThrough(target) : Through{}; through.into) {
        out.through_ = true;
        out.fd_ = through.descriptor >= 0 ? ::fcntl(through.descriptor, F_DUPFD_CLOEXEC, 0)
                                          : ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (out.fd_ < 0) return SystemError(ErrorCode::WriteFailed, errno).InFile(target);
        return out;
    }
    out.fd_ = CreateUnnamed(FolderOf(target));
    if (out.fd_ >= 0) {
        out.unnamed_ = true;
        return out;
    }
    // Created with O_EXCL and mode 0666, so the umask applies as it would to a plain create;
    // held for removal from before it exists to after it is renamed.
    const std::string prefix = TemporaryPrefix(target);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = TemporaryName(prefix, attempt);
        InterruptCleanup cleanup(name);
        out.fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out.fd_ >= 0) {
            out.temporary_ = std::move(name);
            out.cleanup_ = std::move(cleanup);
            return out;
        }
        if (errno != EEXIST) break;
    }
    return SystemError(ErrorCode::WriteFailed, errno).InFile(target);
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

Status OutputFile::WriteAt(uint64_t offset, const void* data, std::size_t count) {
    const auto* in = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd_, in, count, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return SystemError(ErrorCode::WriteFailed, errno).InFile(target_);
        }
        if (n == 0) return SystemError(ErrorCode::WriteFailed, ENOSPC).InFile(target_);
        in += n;
        offset += static_cast<uint64_t>(n);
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

bool OutputFile::LinkAs(const std::string& name) const {
    char descriptor[32];
    std::snprintf(descriptor, sizeof descriptor, "/proc/self/fd/%d", fd_);
    return ::linkat(AT_FDCWD, descriptor, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed file a hidden name beside the target, held for removal until renamed.
Status OutputFile::LinkUnnamed() {
    const std::string prefix = TemporaryPrefix(target_);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = TemporaryName(prefix, attempt);
        InterruptCleanup cleanup(name);
        if (LinkAs(name)) {
            temporary_ = std::move(name);
            cleanup_ = std::move(cleanup);
            unnamed_ = false;
            return {};
        }
        if (errno != EEXIST) break;
    }
    return SystemError(ErrorCode::WriteFailed, errno).InFile(target_);
}

Status OutputFile::Commit() {
    if (fd_ < 0) return MakeError(ErrorCode::WriteFailed, "the output is already closed").InFile(target_);
    // Where nothing stands at the target the file takes its name at once, a link being as
    // whole as a rename; else it goes in under a hidden name that then replaces the target.
    if (unnamed_ && LinkAs(target_)) {
        const int closed = ::close(fd_);
        const int closeErrno = errno;
        fd_ = -1;
        if (closed == 0) return {};
        ::unlink(target_.c_str());
        return SystemError(ErrorCode::WriteFailed, closeErrno).InFile(target_);
    }
    if (unnamed_) {
        if (Status linked = LinkUnnamed(); !linked) {
            Discard();
            return linked;
        }
    }
    const int closed = ::close(fd_);
    const int closeErrno = errno;
    fd_ = -1;
    if (closed != 0) {
        Discard();
        return SystemError(ErrorCode::WriteFailed, closeErrno).InFile(target_);
    }
    if (through_) return {};
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int renameErrno = errno;
        Discard();
        return SystemError(ErrorCode::WriteFailed, renameErrno).InFile(target_);
    }
    cleanup_.Release();
    temporary_.clear();
    return {};
}

void OutputFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    cleanup_.Release();
    temporary_.clear();
}

Status WriteWholeFile(const std::string& target, const void* data, std::size_t count, Naming naming) {
    auto out = OutputFile::Create(target, naming);
    if (!out) return std::move(out).error();
    if (auto written = out->Write(data, count); !written) return written;
    return out->Commit();
}

}  // namespace tarnwick
