#include "archive/big_extract.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/file_name.h"

namespace tarnwick {

namespace {

// Entry names are made from indexes and the archive's own file name; anything that could
// leave the folder or name the folder itself is refused all the same.
bool SafeEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

std::string ExtractFolderPath(const std::string& archivePath, const std::string& parent) {
    const std::string dir = parent.empty() ? ExtractFileDir(archivePath) : parent;
    return JoinPath(dir, "ext_" + ExtractFileName(archivePath));
}

int64_t ExtractBigMember(File& file, const archdata* entry, std::string folder) {
    if (!SafeEntryName(entry->name) || !file.Seek(entry->offset)) return -1;
    const std::string target = JoinPath(folder, entry->name);
    // A link standing under the name is replaced like a file, never written through.
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) std::filesystem::remove(target, ec);
    File out = File::Create(target);
    if (!out.IsOpen()) return -1;
    char buffer[kExtractBlock];
    int64_t remaining = entry->size;
    int64_t copied = 0;
    // Goes on only while the previous read filled the buffer: a member of k whole blocks
    // ends with a read of 0 bytes, and an archive cut short ends the copy where it ends.
    int64_t last = kExtractBlock;
    while (last == static_cast<int64_t>(kExtractBlock)) {
        const auto want = static_cast<std::size_t>(std::min<int64_t>(remaining, kExtractBlock));
        last = file.Read(buffer, want);
        if (last < 0) return -1;
        if (!out.Write(buffer, static_cast<std::size_t>(last))) return -1;
        remaining -= last;
        copied += last;
    }
    return out.Close() ? copied : -1;
}

ExtractReport ExtractBig(std::string path, const HackStr& state, const std::string& parent) {
    ExtractReport report;
    if (state.current == -1 || state.flags == 0 || state.isArchive == 0) return report;
    report.listed = true;
    File file = File::OpenRead(path);
    if (!file.IsOpen()) return report;
    report.archiveOpened = true;

    report.folder = ExtractFolderPath(path, parent);
    std::error_code ec;
    std::filesystem::create_directory(report.folder, ec);  // an existing folder is used
    report.folderReady = std::filesystem::is_directory(report.folder, ec);

    for (int32_t i = 0; i < state.entries.Count(); ++i) {
        const archdata* entry = state.entries.GetItem(i);
        // Never cut the archive itself to length 0, whatever the folder resolves to.
        const std::string target = JoinPath(report.folder, entry->name);
        const int64_t copied = std::filesystem::equivalent(target, path, ec)
                                   ? -1
                                   : ExtractBigMember(file, entry, report.folder);
        if (copied < 0) {
            report.failedEntries.push_back(entry->name);
        } else {
            ++report.filesWritten;
            report.bytesWritten += copied;
        }
    }
    return report;
}

}  // namespace tarnwick
