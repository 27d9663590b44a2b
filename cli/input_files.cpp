#include "cli/input_files.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <filesystem>
#include <system_error>

#include "core/escaped_name.h"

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
            list.files.push_back({entry.path().string(), (mirror.empty() ? entry.path() : place).string(), false});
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
            list.errors.push_back(EscapeName(operand) + ": is a folder (use -r to convert what it holds)");
        } else {
            // Beside the files, mirror stays empty; the output folder itself is never empty.
            Walk(operand, outputDir ? fs::path(*outputDir) / MirrorName(operand) : fs::path(), list);
        }
    }
    return list;
}

}  // namespace tarnwick::cli
