/*
 * Writes the header and members of a listed BIG archive as separate files in one folder. The
 * overload that takes a path opens the archive, notes it as an input and hands over to the one
 * that works on an open source. That one tests for overlaps and free space before it makes the
 * folder, then copies the entries in listing order through one shared buffer. The first error ends
 * the run and is returned in the report, beside the counts of what was written until then.
 */
#include "archive/big_extract.h"

#include <algorithm>
#include <vector>

#include "archive/file_name.h"
#include "core/folder_space.h"
#include "core/output_file.h"

namespace tarnwick {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

Result<int64_t> ExtractEntry(ByteSource& archive, const BigEntry& entry, const std::string& target,
                             std::vector<uint8_t>& buffer) {
    auto out = OutputFile::Create(target, Naming::FromInput);
    if (!out) return std::move(out).error();
    int64_t copied = 0;
    // An empty entry skips the loop and still gets its file, since the commit follows either way.
    while (copied < entry.size) {
        const auto want = static_cast<std::size_t>(std::min<int64_t>(entry.size - copied, static_cast<int64_t>(buffer.size())));
        Result<std::size_t> got = archive.ReadAt(int64_t{entry.offset} + copied, buffer.data(), want);
        if (!got) return std::move(got).error();
        // Nothing read means the archive ends here. The shorter file is committed, and the
        // returned length tells how much it got.
        if (*got == 0) break;
        if (Status put = out->Write(buffer.data(), *got); !put) return std::move(put).error();
        copied += static_cast<int64_t>(*got);
    }
    if (Status committed = out->Commit(); !committed) return std::move(committed).error();
    return copied;
}

}  // namespace

std::string ExtractFolderPath(const std::string& archivePath, const std::string& parent) {
    // For "/data/a.big" this gives "/data/ext_a.big", or "/tmp/ext_a.big" when the parent is
    // "/tmp".
    const std::string dir = parent.empty() ? ExtractFileDir(archivePath) : parent;
    return JoinPath(dir, "ext_" + ExtractFileName(archivePath));
}

ExtractReport ExtractBig(ByteSource& archive, const BigListing& listing, const std::string& folder,
                         const InputIdentities& inputs) {
    ExtractReport report;
    report.folder = folder;
    const auto fail = [&](Error error) {
        report.error = std::move(error);
        return report;
    };
    const std::string& path = archive.Name();
    if (Status fits = listing.CheckNoOverlap(); !fits) return fail(std::move(fits).error().InFile(path));
    // Free space is asked of the parent, as the folder itself is made only after the test.
    const std::string folderParent = ExtractFileDir(folder);
    // The members and their folder.
    const uint64_t files = static_cast<uint64_t>(listing.Count()) + 1;
    if (Status space = CheckFreeSpace(folderParent.empty() ? "." : folderParent, listing.TotalBytes(), files); !space)
        return fail(std::move(space).error());
    if (Status made = MakeOwnFolder(report.folder); !made) return fail(std::move(made).error());

    std::vector<uint8_t> buffer(kCopyBlock);
    for (int32_t i = 0; i < listing.Count(); ++i) {
        const std::string target = JoinPath(report.folder, listing.Name(i));
        if (Status allowed = inputs.CheckTarget(target); !allowed) return fail(std::move(allowed).error());
        Result<int64_t> copied = ExtractEntry(archive, listing.Entry(i), target, buffer);
        if (!copied) return fail(std::move(copied).error().InFile(path));
        // Counted only once the entry is committed, so a failed one does not show in the report.
        ++report.filesWritten;
        report.bytesWritten += *copied;
    }
    return report;
}

ExtractReport ExtractBig(const std::string& path, const BigListing& listing, const std::string& parent) {
    Result<std::shared_ptr<ByteSource>> archive = OpenFileSource(path);
    if (!archive) {
        ExtractReport report;
        report.folder = ExtractFolderPath(path, parent);
        report.error = std::move(archive).error();
        return report;
    }
    InputIdentities inputs;
    inputs.Add(path);
    return ExtractBig(**archive, listing, ExtractFolderPath(path, parent), inputs);
}

}  // namespace tarnwick
