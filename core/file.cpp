#include "core/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

File File::OpenRead(const std::string& path) {
    // Only regular files: a FIFO or a device would block or never end. O_NONBLOCK keeps
    // the open itself from waiting on a FIFO; on a regular file it changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return File();
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int cause = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = cause;  // for callers that report why
        return File();
    }
    return File(fd, st.st_size);
}

Error OpenReadError(int errnoValue) {
    if (errnoValue == EINVAL) return MakeError(ErrorCode::CannotOpen, "not a regular file");
    return SystemError(ErrorCode::CannotOpen, errnoValue);
}

File File::Create(const std::string& path) {
    return File(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

int64_t File::Size() {
    if (size_ >= 0) return size_;
    struct stat st{};
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
}

bool File::Seek(int64_t offset) {
    return offset >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == offset;
}

namespace {

// Repeats `read(destination, count, done)` until `count` bytes arrived or the file ends;
// an interrupted call is retried. -1 when an error came before any byte.
template <typename ReadCall>
int64_t ReadFully(void* buffer, std::size_t count, ReadCall read) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = read(out + done, count - done, done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int64_t>(done);
}

}  // namespace

int64_t File::Read(void* buffer, std::size_t count) {
    return ReadFully(buffer, count, [this](char* out, std::size_t left, std::size_t) { return ::read(fd_, out, left); });
}

int64_t File::ReadAt(int64_t offset, void* buffer, std::size_t count) {
    if (offset < 0) return -1;
    return ReadFully(buffer, count, [this, offset](char* out, std::size_t left, std::size_t done) {
        return ::pread(fd_, out, left, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    });
}

bool File::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool File::Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

}  // namespace tarnwick
