#pragma once
// Extracting several BIG archives in one run, as a report the command line and the window
// only present.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/big_extract.h"
#include "core/byte_source.h"
#include "core/error.h"

namespace tarnwick {

struct ArchiveOutcome {
    std::string path;
    // Set once the archive was listed and its extraction tried.
    std::optional<ExtractReport> report;
    // Why this archive was not extracted whole: not an archive, refused, or a failed write.
    std::optional<Error> error;
};

struct ExtractRunReport {
    std::vector<ArchiveOutcome> archives;  // in the order given; none after a stop
    // A write failed for the output's sake (no space, no permission, read-only): it would
    // fail for every later archive too, so the run ended there.
    bool stopped = false;

    bool Complete() const;
};

// One archive of a run, opened by the caller.
struct ArchiveToExtract {
    std::string path;                     // as messages name it
    std::shared_ptr<ByteSource> source;   // none when it could not be opened
    std::optional<Error> openError;       // why not
    std::string name;                     // its file name: the header is written as NAME.bigh
    std::string folder;                   // the folder its members go into
    std::vector<std::string> inputFiles;  // the files on disk it is read from, never written over
    std::function<Status()> prepare;      // run once it is listed, before its folder is made
};

// Extracts each archive into its folder. An archive whose folder another archive of this
// run already used is refused, not merged.
ExtractRunReport ExtractArchives(const std::vector<ArchiveToExtract>& archives);

}  // namespace tarnwick
