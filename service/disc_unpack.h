#pragma once
// Unpacking a disc image: its whole file system byte for byte into a folder, and its CD
// audio tracks as WAV files beside the tree.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/output_file.h"
#include "disc/disc_image.h"

namespace tarnwick {

struct UnpackReport {
    std::string folder;
    int64_t files = 0;    // files and tracks written
    int64_t folders = 0;  // folders made inside `folder`
    int64_t bytes = 0;
    std::vector<std::string> warnings;  // from the image: blocks other avatars served
    // What stopped the unpacking. The whole tree is walked, and every file checked and its
    // data read where the image's form can find it damaged, before the first write: a
    // refusal of the image writes nothing, not even the folder.
    std::optional<Error> error;
};

// The names unpack gives the entries of one folder, in the order it meets them: safe
// names, a track's with ".wav", names used twice with "~2", "~3", ...
class UnpackNames {
public:
    std::string Next(const std::string& stored, bool track);

private:
    std::set<std::string> used_;
};

// The folder an image unpacks into when none is given: beside it, named after it.
std::string DiscUnpackFolder(const std::string& imagePath);

// A CD audio track's AIFF file, as DiscImage shows it, written as the WAV file `target`
// through a small buffer, so that a track of any length takes little memory. The bytes written.
Result<int64_t> WriteTrackWav(ByteSource& track, const std::string& target, Naming naming);

// The folder under the image's output folder that holds the outputs of a file in the
// image's folder `folders` (names in the image, root first), made with each folder above
// it as MakeOwnFolder makes them: a link or file planted at any of them is refused, so that
// nothing made from the image is written outside its output folder.
Result<std::string> MakeImageOutputFolder(const std::string& imagePath, const std::vector<std::string>& folders);

// Every entry of `image` into `folder` (made with its parents when missing): names that are not safe file
// names are written under safe ones, names used twice get "~2", "~3", ... Existing files
// of the same names are replaced, each written whole or not at all.
UnpackReport UnpackDisc(DiscImage& image, const std::string& folder);

}  // namespace tarnwick
