/*
 * Prints what a disc image stores, one line for each entry. RunLs reads the options and hands the
 * operands one by one to ListOperand, which opens the image and gets the entries from List for a
 * single folder or from Walk for the whole tree. Either way an entry gets its path from ShownPaths
 * and its line from PrintEntry. Listings go to standard output, warnings and errors to standard
 * error. An operand that fails does not stop those after it, but makes the exit status 1.
 */
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/escaped_name.h"
#include "disc/disc_image.h"
#include "disc/entry_name.h"
#include "disc/image_file.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli ls [-l] [-R] IMAGE[:/FOLDER]...\n"
    "List the root of a 3DO disc image (.iso, .bin, .cue or .chd), or the FOLDER\n"
    "inside it, in the order the disc stores its entries. CD audio tracks are listed\n"
    "in the root as \"Track 02\", \"Track 03\", ... Bytes of a name that a terminal\n"
    "would act on, '/' and '\\', and the names ., .. and \"\" are shown escaped\n"
    "(\\057, \\\\, \\056, \\000); a FOLDER is written as shown, the exact name found\n"
    "before one without case, and the second of two entries of one name as NAME~2.\n"
    "\n"
    "  -l, --long       flags (d folder, r read-only, f file system's own), size in\n"
    "                   bytes, identifier and type of each entry\n"
    "  -R, --recursive  every folder below as well, by its path\n"
    "      --help       show this help and exit\n"
    "\n"
    "Exit status: 0 when every listing was read whole, 1 when an image or folder\n"
    "could not be read or is refused, 2 on a usage error.\n";

// Each flag has its own column, so a read-only folder gives "dr-" and a plain file "---".
std::string Flags(const OperaEntry& entry) {
    std::string flags = "---";
    if (entry.IsFolder()) flags[0] = 'd';
    if (entry.flags & kOperaReadOnly) flags[1] = 'r';
    if (entry.flags & kOperaForFileSystem) flags[2] = 'f';
    return flags;
}

// Zero bytes become spaces and bytes outside 0x20 to 0x7E become '?', so no control byte from the
// image reaches the terminal and the column keeps its width.
std::string Type(const OperaEntry& entry) {
    std::string type;
    for (uint8_t c : entry.type) type += c == 0 ? ' ' : c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return type;
}

// The names entries are printed under, as a path inside the image takes them back: shown
// escaped, the second and later entries of one name in a folder numbered as ShownNames
// numbers them. Entries come depth first, each folder just before what it holds.
class ShownPaths {
public:
    // Call it once for each entry, in walk order: every call counts the name and may change the
    // trail.
    std::string Next(std::size_t depth, const DiscEntry& entry) {
        // Cutting to depth + 1 forgets the names of deeper folders already left, so the next
        // folder entered starts with an empty map, while the counts of this folder and those above
        // it stay.
        counts_.resize(depth + 1);
        trail_.resize(depth);
        // Counted by the exact stored name: a second "A" becomes "A~2", but "a" beside "A" has a
        // count of its own.
        const int twin = ++counts_[depth][entry.record.name];
        const std::string shown = ShownEntryName(entry.record.name) + (twin > 1 ? "~" + std::to_string(twin) : "");
        std::string path;
        for (const std::string& folder : trail_) path += folder + "/";
        // Pushed only after the prefix is built, so a folder's own line does not hold its name
        // twice. The shown name is kept, so a file in the second "ART" prints as ART~2/logo.
        if (entry.IsFolder()) trail_.push_back(shown);
        return path + shown;
    }

private:
    std::vector<std::map<std::string, int>> counts_;  // names met in each folder of the trail
    std::vector<std::string> trail_;                  // the shown names of the folders above
};

void PrintEntry(const std::string& path, const DiscEntry& entry, bool longForm) {
    if (longForm) {
        char columns[64];
        // With a type of four bytes these columns take 32 characters, well within the buffer. The
        // path is printed apart from them, so its length has no limit here.
        std::snprintf(columns, sizeof columns, "%-3s %11u 0x%08x %-4s ", Flags(entry.record).c_str(),
                      entry.record.byteCount, entry.record.id, Type(entry.record).c_str());
        std::cout << columns;
    }
    std::cout << path << '\n';
}

// One operand's listing; false when it could not be read whole.
bool ListOperand(const std::string& operand, bool longForm, bool recursive) {
    const std::optional<ImageLocation> location = ParseImageLocation(operand);
    const std::string imagePath = location ? location->image : operand;
    const std::string folder = location ? location->inner : "/";
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(imagePath);
    if (!image) {
        std::cerr << image.error().Message() << '\n';
        return false;
    }
    // Spaced to match the format in PrintEntry: Size ends at column 15, ID at 26, and Filename
    // starts at 33. Change the two together.
    if (longForm) std::cout << "Flags      Size         ID Type Filename\n";
    std::vector<std::string> warnings;
    Status listed;
    ShownPaths paths;
    if (recursive) {
        // Paths are shown from the folder listed, as a listing of the root shows them.
        listed = (*image)->Walk(folder, [&](const std::vector<std::string>& folders, const DiscEntry& entry) {
            // folders.size() is the depth below the folder listed, 0 for its direct entries. Lines
            // are printed as the walk goes, so a walk that fails part way leaves those already
            // printed.
            PrintEntry(paths.Next(folders.size(), entry), entry, longForm);
            return Status{};
        }, warnings);
    } else {
        Result<DiscListing> listing = (*image)->List(folder);
        if (listing) {
            warnings = std::move(listing->warnings);
            for (const DiscEntry& entry : listing->entries) PrintEntry(paths.Next(0, entry), entry, longForm);
        } else {
            listed = std::move(listing).error();
        }
    }
    // Flushed first so that the listing comes before its warnings when both streams go to one
    // terminal.
    std::cout.flush();
    for (const std::string& warning : warnings) std::cerr << "warning: " << warning << '\n';
    if (!listed) std::cerr << listed.error().Message() << '\n';
    // Warnings alone do not make the listing fail.
    return listed.ok();
}

}  // namespace

int RunLs(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'l', "long", false}, {'R', "recursive", false}});
    if (!parsed.error.empty()) return UsageError("ls", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.empty()) return UsageError("ls", "no image");
    bool longForm = false, recursive = false;
    // Only l and R are declared above, so whatever is not l is R; a third option would need a test
    // of its own here.
    for (const auto& [name, value] : parsed.options) (name == 'l' ? longForm : recursive) = true;
    int status = 0;
    for (std::size_t i = 0; i < parsed.operands.size(); ++i) {
        // Printed before the image is opened, so with several operands one that fails has its
        // heading too.
        if (parsed.operands.size() > 1) std::cout << (i > 0 ? "\n" : "") << EscapeName(parsed.operands[i]) << ":\n";
        if (!ListOperand(parsed.operands[i], longForm, recursive)) status = 1;
    }
    return status;
}

}  // namespace tarnwick::cli
