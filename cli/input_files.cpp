#include "cli/input_files.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <filesystem>
#include <system_error>

#include "core/escaped_name.h"
#include "disc/entry_name.h"
#include "disc/file_extents.h"
#include "disc/image_file.h"

namespace tarnwick::cli {
namespace {

namespace fs = std::filesystem;

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Case-insensitive, names differing only in case in byte order.
bool NameOrder(const fs::path& a, const fs::path& b) {
    const std::string x = a.filename().string(), y = b.filename().string();
    return std::pair(Lowered(x), x) < std::pair(Lowered(y), y);
}

// `mirror` is the folder's place under the output folder, or empty when outputs go beside.
void Walk(const fs::path& folder, const fs::path& mirror, InputList& list) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) {
        list.errors.push_back(EscapeName(folder.string()) + ": cannot be read");
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return NameOrder(a.path(), b.path()); });
    for (const fs::directory_entry& entry : entries) {
        const fs::path place = mirror.empty() ? fs::path() : mirror / entry.path().filename();
        // The types the folder listing gave are used as they are: only a link costs a look
        // at what it leads to. Links to folders are not followed.
        const bool link = entry.is_symlink(ec);
        if (!link && entry.is_directory(ec))
            Walk(entry.path(), place, list);
        else if (entry.is_regular_file(ec))
            list.files.push_back({{entry.path().string(), std::nullopt},
                                  (mirror.empty() ? entry.path() : place).string(),
                                  false});
    }
}

// The folder's own name under the output folder; none for ".", ".." and "/".
fs::path MirrorName(const std::string& operand) {
    fs::path p = fs::path(operand).lexically_normal();
    if (!p.has_filename()) p = p.parent_path();
    const fs::path name = p.filename();
    return name == "." || name == ".." ? fs::path() : name;
}

// The files under a folder of an image; with `outputDir`, mirrored under it.
void WalkImage(const ImagePlace& folder, const std::optional<std::string>& outputDir, InputList& list) {
    // Under the output folder, a folder of the image by its own name, the root as it is.
    std::vector<std::string> own;
    if (!folder.names.empty()) own.push_back(folder.names.back());
    const std::string base = outputDir ? (fs::path(*outputDir) / SafeRelativePath(own)).string()
                                       : ImageOutputFolder(folder) + "/" + SafeRelativePath(folder.names);
    std::vector<std::string> warnings;
    const std::size_t before = list.files.size();
    // Checked as unpack checks them: what unpack refuses is converted by no one.
    FileExtents extents;
    Status walked = folder.image->Walk(
        folder.lookup, [&](const std::vector<std::string>& folders, const DiscEntry& entry) {
            if (Status apart = extents.Add(*folder.image, folders, entry); !apart) return apart;
            if (entry.IsFolder() || entry.audioTrack != 0) return Status{};
            std::vector<std::string> below = folders;
            below.push_back(entry.record.name);
            std::vector<std::string> names = folder.names;
            names.insert(names.end(), below.begin(), below.end());
            ImagePlace place = PlaceIn(folder, std::move(names), entry);
            std::string shown = place.Shown();
            list.files.push_back({{std::move(shown), std::move(place)},
                                  (fs::path(base) / SafeRelativePath(below)).lexically_normal().string(),
                                  false});
            return Status{};
        },
        warnings);
    if (walked) walked = extents.CheckApart(*folder.image);
    for (const std::string& warning : warnings) list.warnings.push_back(warning);
    if (walked) return;
    // An image refused part way is refused whole, as ls, info and unpack refuse it.
    list.files.erase(list.files.begin() + static_cast<std::ptrdiff_t>(before), list.files.end());
    list.errors.push_back(walked.error().Message());
}

// An operand naming an image or a place inside one, with `recursive`: the image's files.
// False when the operand is no image.
bool CollectImage(const std::string& operand, bool recursive, const std::optional<std::string>& outputDir,
                  InputList& list) {
    const std::optional<ImageLocation> location = ParseImageLocation(operand);
    std::error_code ec;
    if (!location && (!IsDiscImageName(operand) || fs::is_directory(operand, ec))) return false;
    if (!location && !recursive) {
        list.errors.push_back(EscapeName(operand) +
                              ": is a disc image (use -r to convert what it holds, or IMAGE:/PATH for one file)");
        return true;
    }
    Result<Operand> found = FindOperand(location ? operand : operand + ":/");
    if (!found) {
        list.errors.push_back(found.error().Message());
        return true;
    }
    ImagePlace& place = *found->inImage;
    if (!place.entry.IsFolder()) {
        const std::string base = OutputBase(*found, outputDir);
        list.files.push_back({std::move(*found), base, true});
    } else if (!recursive) {
        list.errors.push_back(place.Printed() + ": is a folder of the image (use -r to convert what it holds)");
    } else {
        WalkImage(place, outputDir, list);
    }
    return true;
}

}  // namespace

InputList CollectInputs(const std::vector<std::string>& operands, bool recursive,
                        const std::optional<std::string>& outputDir) {
    InputList list;
    for (const std::string& operand : operands) {
        std::error_code ec;
        if (CollectImage(operand, recursive, outputDir, list)) continue;
        if (!fs::is_directory(operand, ec)) {
            const Operand file{operand, std::nullopt};
            list.files.push_back({file, OutputBase(file, outputDir), true});
        } else if (!recursive) {
            list.errors.push_back(EscapeName(operand) + ": is a folder (use -r to convert what it holds)");
        } else {
            // Beside the files, mirror stays empty; the output folder itself is never empty.
            Walk(operand, outputDir ? fs::path(*outputDir) / MirrorName(operand) : fs::path(), list);
        }
    }
    return list;
}

}  // namespace tarnwick::cli
