#include "cli/input_files.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <filesystem>
#include <system_error>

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
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) {
        list.errors.push_back(folder.string() + ": cannot be read");
        return;
    }
    std::sort(entries.begin(), entries.end(), NameOrder);
    for (const fs::path& entry : entries) {
        const fs::path place = mirror.empty() ? fs::path() : mirror / entry.filename();
        if (fs::is_directory(fs::symlink_status(entry, ec)))
            Walk(entry, place, list);
        else if (fs::is_regular_file(fs::status(entry, ec)))
            list.files.push_back({entry.string(), (mirror.empty() ? entry : place).string(), false});
    }
}

// The folder's own name under the output folder; none for ".", ".." and "/".
fs::path MirrorName(const std::string& operand) {
    fs::path p = fs::path(operand).lexically_normal();
    if (!p.has_filename()) p = p.parent_path();
    const fs::path name = p.filename();
    return name == "." || name == ".." ? fs::path() : name;
}

}  // namespace

InputList CollectInputs(const std::vector<std::string>& operands, bool recursive,
                        const std::optional<std::string>& outputDir) {
    InputList list;
    for (const std::string& operand : operands) {
        std::error_code ec;
        if (!fs::is_directory(operand, ec)) {
            const std::string base =
                outputDir ? (fs::path(*outputDir) / fs::path(operand).filename()).string() : operand;
            list.files.push_back({operand, base, true});
        } else if (!recursive) {
            list.errors.push_back(operand + ": is a folder (use -r to convert what it holds)");
        } else {
            // Beside the files, mirror stays empty; the output folder itself is never empty.
            Walk(operand, outputDir ? fs::path(*outputDir) / MirrorName(operand) : fs::path(), list);
        }
    }
    return list;
}

}  // namespace tarnwick::cli
