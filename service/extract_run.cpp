#include "service/extract_run.h"

#include <filesystem>
#include <set>

#include "archive/big_listing.h"
#include "core/escaped_name.h"

namespace tarnwick {

bool ExtractRunReport::Complete() const {
    if (stopped) return false;
    for (const ArchiveOutcome& outcome : archives)
        if (outcome.error) return false;
    return true;
}

ArchiveOutcome ExtractArchive(const std::string& path, const BigListing& listing, const std::string& parent) {
    ArchiveOutcome outcome;
    outcome.path = path;
    outcome.report = ExtractBig(path, listing, parent);
    outcome.error = outcome.report->error;
    return outcome;
}

ExtractRunReport ExtractArchives(const std::vector<std::string>& paths, const std::string& parent) {
    ExtractRunReport run;
    std::set<std::string> folders;
    for (const std::string& path : paths) {
        ArchiveOutcome& outcome = run.archives.emplace_back();
        outcome.path = path;
        Result<BigListing> listing = BigListing::Open(path);
        if (!listing) {
            outcome.error = std::move(listing).error();
            continue;
        }
        const std::string folder = ExtractFolderPath(path, parent);
        if (!folders.insert(std::filesystem::path(folder).lexically_normal().string()).second) {
            outcome.error = MakeError(ErrorCode::Refused, "not extracted: " + EscapeName(folder) +
                                                              "/ already holds an archive of the same name from this run")
                                .InFile(path);
            continue;
        }
        outcome = ExtractArchive(path, *listing, parent);
        if (outcome.error && outcome.error->code == ErrorCode::WriteFailed) {
            run.stopped = true;
            break;
        }
    }
    return run;
}

}  // namespace tarnwick
