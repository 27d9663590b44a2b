#pragma once
// Copying every entry of a BIG listing into a folder "ext_" + the archive's file name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/big_listing.h"
#include "core/file.h"

namespace tarnwick {

// Entries are copied in blocks of this many bytes through one buffer. 2048 made a copy
// several times slower than cp: each block costs a read and a write call.
constexpr std::size_t kExtractBlock = 65536;

struct ExtractReport {
    bool listed = false;  // the state held a listing, so there was something to extract
    bool archiveOpened = false;
    bool folderReady = false;  // the folder exists, made now or found
    std::string folder;
    int32_t filesWritten = 0;
    int64_t bytesWritten = 0;
    // Entries whose file could not be made or written whole; the others are written.
    std::vector<std::string> failedEntries;

    bool Complete() const { return listed && archiveOpened && failedEntries.empty(); }
};

// The folder that receives the archive at `archivePath`: inside `parent`, or beside the
// archive when `parent` is empty.
std::string ExtractFolderPath(const std::string& archivePath, const std::string& parent = {});

// Writes the header and every member of `state`'s listing of the archive at `path`, each
// into its own file. Nothing happens unless `state` holds a listing.
ExtractReport ExtractBig(std::string path, const HackStr& state, const std::string& parent = {});

// One entry from the open archive into `folder`/`entry.name`. Bytes copied, or -1 when the
// file could not be created or written whole (what was written stays). An archive that
// ends early is not an error: the file gets the bytes that were there.
int64_t ExtractBigMember(File& file, const archdata* entry, std::string folder);

}  // namespace tarnwick
