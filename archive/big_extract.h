#pragma once
// Copying every entry of a BIG listing into a folder "ext_" + the archive's file name.

#include <cstdint>
#include <optional>
#include <string>

#include "archive/big_listing.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "core/file_identity.h"

namespace tarnwick {

struct ExtractReport {
    std::string folder;
    int32_t filesWritten = 0;
    int64_t bytesWritten = 0;
    // What stopped the extraction; the entries after it are not written. A refusal found
    // before the first write (overlapping members, too little space) leaves no folder.
    std::optional<Error> error;

    bool Complete() const { return !error; }
};

// The folder that receives the archive at `archivePath`: inside `parent`, or beside the
// archive when `parent` is empty.
std::string ExtractFolderPath(const std::string& archivePath, const std::string& parent = {});

// Writes the header and every member of `listing`, the listing of `archive`, each into its
// own file inside `folder`, written whole or not at all, never over one of `inputs`. An
// archive that ends early after it was listed is not an error: an entry gets the bytes
// that are there.
ExtractReport ExtractBig(ByteSource& archive, const BigListing& listing, const std::string& folder,
                         const InputIdentities& inputs);
// The archive at `path`, into ExtractFolderPath(path, parent).
ExtractReport ExtractBig(const std::string& path, const BigListing& listing, const std::string& parent = {});

}  // namespace tarnwick
