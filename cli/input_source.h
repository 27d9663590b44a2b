#pragma once
// The operands of the commands: the path of a file, or IMAGE:/path for a file inside a 3DO
// disc image. Every command opens its inputs here, and names their outputs here.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/file_identity.h"
#include "disc/disc_image.h"

namespace tarnwick::cli {

// A file or folder inside an opened image.
struct ImagePlace {
    std::string imagePath;  // as the operand gave it
    std::shared_ptr<DiscImage> image;
    DiscEntry entry;
    // The stored names from the root down to the entry's own; none for the root.
    std::vector<std::string> names;
    // The names that find it again in the image (a second folder of one name as NAME~2);
    // none for the root and for an entry a walk found.
    std::vector<std::string> lookup;

    // IMAGE:/path, for messages (as the file's source names itself): escaped when shown.
    std::string Shown() const;
    // IMAGE:/path escaped for printing, each name as ls shows it: a name's own '/' as \057.
    std::string Printed() const;
};

// What an operand names: a file on disk, or a place inside an image.
struct Operand {
    std::string path;                  // the operand as given
    std::optional<ImagePlace> inImage;  // set for IMAGE:/path
};

// An operand that names an image's place is found in the image (its names as DiscImage
// finds them); any other is taken as a file's path, which is only opened later.
Result<Operand> FindOperand(const std::string& operand);

// The place in `image` at `names` (stored names from the root).
ImagePlace PlaceIn(const ImagePlace& image, std::vector<std::string> names, DiscEntry entry);

// An input opened for reading: its bytes, and the name messages give it.
struct Input {
    std::shared_ptr<ByteSource> source;
    std::string name;
};

// Refused with Usage when the operand names a folder inside an image.
Result<Input> OpenInput(const Operand& operand);
Result<Input> OpenInput(const std::string& operand);

// The files on disk an input is read from, so that no output replaces them.
void AddInputFiles(const Operand& operand, InputIdentities& inputs);
std::vector<std::string> InputFiles(const Operand& operand);

// The folder that outputs of a file inside `image` go into when no output folder is given:
// beside the image, named after it (the folder `unpack` writes).
std::string ImageOutputFolder(const ImagePlace& place);

// Where an operand's output goes, before its extension: with `outputDir`, the file's own
// name inside it; without, beside the file, or for a file inside an image, in the image's
// output folder at the file's place in the image. Names from an image are made safe.
std::string OutputBase(const Operand& operand, const std::optional<std::string>& outputDir);

// The folders of `output` below the image's output folder made, none of them through a
// link: an output of a file inside an image never lands outside that folder. Nothing to do
// for a file on disk, or when an output folder was given.
Status MakeImageOutputFolders(const Operand& operand, const std::optional<std::string>& outputDir);

// The stored names of an image's entries, made safe and joined as an output path.
std::string SafeRelativePath(const std::vector<std::string>& names);

}  // namespace tarnwick::cli
