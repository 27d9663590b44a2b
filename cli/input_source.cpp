/*
 * Turns an operand into an opened input and into the paths its outputs get. FindOperand opens the
 * image and looks the place up in it; the Operand it returns carries the open image, so OpenInput,
 * InputFiles and OutputBase go on from there without parsing the operand again. An operand that
 * names no image place passes through as a plain path, and those functions choose their branch by
 * whether inImage is set. Names stored in an image go through SafeEntryName before they become
 * part of an output path.
 */
#include "cli/input_source.h"

#include <filesystem>

#include "core/escaped_name.h"
#include "core/folder_space.h"
#include "disc/entry_name.h"
#include "disc/image_file.h"
#include "service/disc_unpack.h"

namespace tarnwick::cli {

std::string ImagePlace::Shown() const { return imagePath + ":/" + JoinImagePath(names); }

std::string ImagePlace::Printed() const {
    if (names.empty()) return EscapeName(imagePath) + ":/";
    // The root has returned above, so names has a last element here and end() - 1 is valid.
    return EscapeName(imagePath) + ":/" + ShownEntryPath({names.begin(), names.end() - 1}, names.back());
}

Result<Operand> FindOperand(const std::string& operand) {
    const std::optional<ImageLocation> location = ParseImageLocation(operand);
    if (!location) return Operand{operand, std::nullopt};
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(location->image);
    if (!image) return std::move(image).error();
    Result<std::vector<std::string>> parts = SplitImagePath(location->inner);
    if (!parts) return std::move(parts).error().InFile(location->image);
    // Each step found by itself, for the names as the image stores them.
    ImagePlace place{location->image, std::move(*image), {}, {}, {}};
    // An empty lookup stands for the root, so an operand with no parts skips the loop and keeps
    // the root as its entry.
    Result<DiscEntry> entry = place.image->Find(place.lookup);
    for (std::size_t i = 0; entry && i < parts->size(); ++i) {
        place.lookup.push_back((*parts)[i]);
        entry = place.image->Find(place.lookup);
        // lookup keeps the name as typed, names the one stored: for logo~2 lookup gets "logo~2",
        // while names gets the "logo" of the second entry.
        if (entry) place.names.push_back(entry->record.name);
    }
    // A step that fails ends the loop, and its error comes out here; the half-filled place is
    // dropped.
    if (!entry) return std::move(entry).error();
    place.entry = std::move(*entry);
    return Operand{operand, std::move(place)};
}

ImagePlace PlaceIn(const ImagePlace& image, std::vector<std::string> names, DiscEntry entry) {
    // The image is shared, not opened again: it stays open as long as one place made from it is
    // left.
    return {image.imagePath, image.image, std::move(entry), std::move(names), {}};
}

Result<Input> OpenInput(const Operand& operand) {
    if (!operand.inImage) {
        Result<std::shared_ptr<ByteSource>> source = OpenFileSource(operand.path);
        if (!source) return std::move(source).error();
        return Input{std::move(*source), operand.path};
    }
    const ImagePlace& place = *operand.inImage;
    if (place.entry.IsFolder())
        return MakeError(ErrorCode::Usage, "is a folder of the image").InFile(place.Shown());
    Result<std::shared_ptr<ByteSource>> source = place.image->OpenEntry(
        place.entry, place.names.empty() ? "/" : ShownEntryPath({place.names.begin(), place.names.end() - 1}, place.names.back()));
    if (!source) return std::move(source).error();
    // The pointer is copied, not moved: the braces are evaluated left to right, so a move would
    // leave source null before Name() is called on it.
    return Input{*source, (*source)->Name()};
}

Result<Input> OpenInput(const std::string& operand) {
    Result<Operand> found = FindOperand(operand);
    if (!found) return std::move(found).error();
    return OpenInput(*found);
}

std::vector<std::string> InputFiles(const Operand& operand) {
    return operand.inImage ? operand.inImage->image->Files() : std::vector<std::string>{operand.path};
}

void AddInputFiles(const Operand& operand, InputIdentities& inputs) {
    for (const std::string& file : InputFiles(operand)) inputs.Add(file);
}

std::string ImageOutputFolder(const ImagePlace& place) { return DiscUnpackFolder(place.imagePath); }

std::string SafeRelativePath(const std::vector<std::string>& names) {
    std::string path;
    // The slash goes in front of a name once path holds something: {"art", "logo"} gives
    // "art/logo", and no names give an empty path.
    for (const std::string& name : names) path += (path.empty() ? "" : "/") + SafeEntryName(name);
    return path;
}

std::string OutputBase(const Operand& operand, const std::optional<std::string>& outputDir) {
    namespace fs = std::filesystem;
    // Only the last part of the path is kept under the output folder: in/a.cel with out gives
    // out/a.cel.
    if (!operand.inImage) return outputDir ? (fs::path(*outputDir) / fs::path(operand.path).filename()).string() : operand.path;
    const ImagePlace& place = *operand.inImage;
    if (outputDir) return (fs::path(*outputDir) / SafeEntryName(place.names.empty() ? "" : place.names.back())).string();
    return ImageOutputFolder(place) + "/" + SafeRelativePath(place.names);
}

Status MakeImageOutputFolders(const Operand& operand, const std::optional<std::string>& outputDir) {
    if (!operand.inImage || outputDir) return {};
    const std::vector<std::string>& names = operand.inImage->names;
    // The last name is the file itself, so {"art", "ui", "logo"} leaves art and ui to be made. The
    // test for empty keeps end() - 1 from stepping before the start.
    const std::vector<std::string> folders(names.begin(), names.empty() ? names.end() : names.end() - 1);
    const Result<std::string> made = MakeImageOutputFolder(operand.inImage->imagePath, folders);
    if (!made) return made.error();
    return {};
}

}  // namespace tarnwick::cli
