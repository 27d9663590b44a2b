/*
 * Extracts BIG archives one after another, each leaving an outcome of its own. An archive that
 * cannot be opened, listed or prepared, or whose folder is taken, is recorded and passed over; a
 * failed write ends the run.
 */
#include "service/extract_run.h"

#include <filesystem>
#include <set>

#include "archive/big_listing.h"
#include "core/escaped_name.h"

namespace tarnwick {

// A report without outcomes is complete, so an empty list of archives counts as success.
bool ExtractRunReport::Complete() const {
    if (stopped) return false;
    for (const ArchiveOutcome& outcome : archives)
        if (outcome.error) return false;
    return true;
}

ExtractRunReport ExtractArchives(const std::vector<ArchiveToExtract>& archives) {
    ExtractRunReport run;
    std::set<std::string> folders;
    for (const ArchiveToExtract& archive : archives) {
        // Added before anything can fail, so an archive passed over still has its row.
        ArchiveOutcome& outcome = run.archives.emplace_back();
        outcome.path = archive.path;
        if (!archive.source) {
            outcome.error = archive.openError.value_or(MakeError(ErrorCode::CannotOpen, "cannot be opened").InFile(archive.path));
            continue;
        }
        Result<BigListing> listing = BigListing::Parse(*archive.source, 0, archive.name);
        if (!listing) {
            outcome.error = std::move(listing).error().InFile(archive.path);
            continue;
        }
        const std::string& folder = archive.folder;
        // Paths are compared normalised, so "out/a" and "out/./a" clash. The folder is claimed
        // only after the listing succeeds: a file that is no archive takes no folder from a later
        // one.
        if (!folders.insert(std::filesystem::path(folder).lexically_normal().string()).second) {
            outcome.error = MakeError(ErrorCode::Refused, "not extracted: " + EscapeName(folder) +
                                                              "/ already holds an archive of the same name from this run")
                                .InFile(archive.path);
            continue;
        }
        if (archive.prepare) {
            if (Status ready = archive.prepare(); !ready) {
                outcome.error = std::move(ready).error();
                continue;
            }
        }
        InputIdentities inputs;
        for (const std::string& file : archive.inputFiles) inputs.Add(file);
        outcome.report = ExtractBig(*archive.source, *listing, folder, inputs);
        outcome.error = outcome.report->error;
        // Other errors stay with their archive, and the loop goes on to the next.
        if (outcome.error && outcome.error->code == ErrorCode::WriteFailed) {
            run.stopped = true;
            break;
        }
    }
    return run;
}

}  // namespace tarnwick
