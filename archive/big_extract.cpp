#include "archive/big_extract.h"

#include <cerrno>

#include "archive/file_name.h"
#include "core/file.h"
#include "core/file_identity.h"
#include "core/folder_space.h"
#include "core/output_file.h"

namespace tarnwick {

namespace {

Result<int64_t> ExtractEntry(const File& archive, const BigEntry& entry, const std::string& target) {
    auto out = OutputFile::Create(target);
    if (!out) return std::move(out).error();
    Result<int64_t> copied = out->CopyFrom(archive.fd(), entry.offset, entry.size);
    if (!copied) return copied;
    if (Status committed = out->Commit(); !committed) return std::move(committed).error();
    return copied;
}

}  // namespace

std::string ExtractFolderPath(const std::string& archivePath, const std::string& parent) {
    const std::string dir = parent.empty() ? ExtractFileDir(archivePath) : parent;
    return JoinPath(dir, "ext_" + ExtractFileName(archivePath));
}

ExtractReport ExtractBig(const std::string& path, const BigListing& listing, const std::string& parent) {
    ExtractReport report;
    report.folder = ExtractFolderPath(path, parent);
    const auto fail = [&](Error error) {
        report.error = std::move(error);
        return report;
    };
    File archive = File::OpenRead(path);
    if (!archive.IsOpen()) return fail(OpenReadError(errno).InFile(path));
    if (Status fits = listing.CheckNoOverlap(); !fits) return fail(std::move(fits).error().InFile(path));
    const std::string folderParent = parent.empty() ? ExtractFileDir(path) : parent;
    // The members and their folder.
    const uint64_t files = static_cast<uint64_t>(listing.Count()) + 1;
    if (Status space = CheckFreeSpace(folderParent.empty() ? "." : folderParent, listing.TotalBytes(), files); !space)
        return fail(std::move(space).error());
    if (Status made = MakeOwnFolder(report.folder); !made) return fail(std::move(made).error());

    InputIdentities inputs;
    inputs.Add(path);
    for (int32_t i = 0; i < listing.Count(); ++i) {
        const std::string target = JoinPath(report.folder, listing.Name(i));
        if (Status allowed = inputs.CheckTarget(target); !allowed) return fail(std::move(allowed).error());
        Result<int64_t> copied = ExtractEntry(archive, listing.Entry(i), target);
        if (!copied) return fail(std::move(copied).error().InFile(path));
        ++report.filesWritten;
        report.bytesWritten += *copied;
    }
    return report;
}

}  // namespace tarnwick
