/*
 * Serves a file on disk as a ByteSource. OpenFileSource opens it and takes its size once, and
 * FileSource then limits reads to that size.
 */
#include <algorithm>
#include <cerrno>

#include "core/byte_source.h"
#include "core/file.h"

namespace tarnwick {
namespace {

class FileSource final : public ByteSource {
public:
    FileSource(File file, int64_t size, std::string path) : file_(std::move(file)), size_(size), path_(std::move(path)) {}

    int64_t Size() const override { return size_; }

    Result<std::size_t> ReadAt(int64_t offset, void* buffer, std::size_t count) override {
        // Refused before the subtraction below, where a negative offset would enlarge the range.
        if (offset < 0) return MakeError(ErrorCode::Usage, "a read before the start").InFile(path_);
        // A file that grew since it was opened is read as it was.
        const std::size_t wanted = static_cast<std::size_t>(std::clamp<int64_t>(size_ - offset, 0, static_cast<int64_t>(count)));
        // With size 100, 20 bytes asked at offset 90 become 10, and at offset 120 none.
        if (wanted == 0) return std::size_t{0};
        // Cleared so that a failure which sets no errno is reported as EIO, not as some earlier
        // error.
        errno = 0;
        const int64_t got = file_.ReadAt(offset, buffer, wanted);
        if (got < 0) return SystemError(ErrorCode::CannotOpen, errno ? errno : EIO).InFile(path_).AtOffset(offset);
        return static_cast<std::size_t>(got);
    }

    const std::string& Name() const override { return path_; }
    // The descriptor still belongs to `file_` and closes with this source.
    std::optional<FileSpan> Span() const override { return FileSpan{file_.fd(), 0}; }

private:
    File file_;
    int64_t size_;
    std::string path_;
};

}  // namespace

Result<std::shared_ptr<ByteSource>> OpenFileSource(const std::string& path) {
    errno = 0;
    File file = File::OpenRead(path);
    const int64_t size = file.IsOpen() ? file.Size() : -1;
    if (size < 0) return OpenReadError(errno ? errno : EIO).InFile(path);
    return std::shared_ptr<ByteSource>(std::make_shared<FileSource>(std::move(file), size, path));
}

}  // namespace tarnwick
