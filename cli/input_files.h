#pragma once
// The files a batch command works on: those named, and with `recursive` those found in
// the folders named, listed in full before any is converted.

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::cli {

struct InputFile {
    std::string path;
    // Where the file's output goes, before the extension: beside the file, or under the
    // output folder (a named file by its name, a found file at its place in the mirrored tree).
    std::string outputBase;
    bool named = false;  // given on the command line rather than found in a folder
};

struct InputList {
    std::vector<InputFile> files;
    std::vector<std::string> errors;  // "PATH: reason", the path escaped, for folders that could not be used
};

// Folders are walked depth first, entries in name order (case-insensitive), every regular
// file or link to one taken; links to folders are not followed, so no walk can loop. Under
// `outputDir` a walked folder appears by its own name, as `cp -r` places it.
InputList CollectInputs(const std::vector<std::string>& operands, bool recursive,
                        const std::optional<std::string>& outputDir);

}  // namespace tarnwick::cli
