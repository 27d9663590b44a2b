#pragma once
// The files a batch command works on: those named, and with `recursive` those found in
// the folders named and in disc images (IMAGE, or IMAGE:/folder), listed in full before
// any is converted.

#include <optional>
#include <string>
#include <vector>

#include "cli/input_source.h"

namespace tarnwick::cli {

struct InputFile {
    Operand operand;  // its path: a file's, or IMAGE:/path
    // Where the file's output goes, before the extension: beside the file, or under the
    // output folder (a named file by its name, a found file at its place in the mirrored tree).
    std::string outputBase;
    bool named = false;  // given on the command line rather than found in a folder
};

struct InputList {
    std::vector<InputFile> files;
    std::vector<std::string> errors;  // "PATH: reason", the path escaped, for folders that could not be used
    std::vector<std::string> warnings;  // from images: blocks other avatars served
};

// Folders are walked depth first, entries in name order (case-insensitive), every regular
// file or link to one taken; links to folders are not followed, so no walk can loop. Under
// `outputDir` a walked folder appears by its own name, as `cp -r` places it. An image's
// folders are walked in stored order (its CD audio tracks left out); under `outputDir` the
// root's tree appears as it is, a folder inside by its own name. Without `outputDir` the
// files of an image go into its output folder at their places in the image.
InputList CollectInputs(const std::vector<std::string>& operands, bool recursive,
                        const std::optional<std::string>& outputDir);

}  // namespace tarnwick::cli
