/*
 * Turns paths between the form the window shows and the bytes on disk, and reads folders with
 * std::filesystem. CheckFolderReadable() and SortedNames() take a shown path and pass it through
 * LocalPath() before touching the disk; SortedNames() escapes what it finds, so a name it returns
 * can go through JoinPath() and back into LocalPath(). Nothing is kept between calls.
 */
#include "ui/folders.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/escaped_name.h"
#include "disc/entry_name.h"

namespace tarnwick {

namespace {

// Each '/'-separated name of `path` passed through `change`, the slashes kept.
template <typename Change>
std::string EachName(std::string_view path, Change change) {
    // Empty names are skipped but their slashes are copied, so a leading, doubled or final slash
    // survives: "/a//b/" becomes "/A//B/" if `change` makes capitals.
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view name = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!name.empty()) out += change(name);
        if (slash == std::string_view::npos) return out;
        out += '/';
        start = slash + 1;
    }
}

}  // namespace

void CheckFolderReadable(const QString& folder) {
    std::error_code error;
    // Opened just to get the error code; no entry is read.
    std::filesystem::directory_iterator listing(LocalPath(folder), error);
    if (error) throw std::runtime_error("Cannot open folder \"" + folder.toStdString() + "\"");
}

QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

void SortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Names equal but for case fall to the plain comparison, so "A" always comes before "a"
        // whatever the order on disk.
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

QStringList SortedNames(const QString& folder, QDir::Filters filters) {
    // Listed by bytes: Qt leaves out a name it cannot decode.
    const bool folders = filters.testFlag(QDir::Dirs);
    QStringList names;
    std::error_code error;
    // An error ends the loop without a throw: a folder that cannot be opened gives an empty list.
    for (std::filesystem::directory_iterator it(LocalPath(folder), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (name.starts_with('.')) continue;
        std::error_code kind;
        // An entry whose kind cannot be read, such as a broken link, counts as neither and is left
        // out.
        if (folders ? it->is_directory(kind) : it->is_regular_file(kind)) names << QString::fromStdString(EscapeName(name));
    }
    SortNames(names);
    return names;
}

std::string LocalPath(const QString& shown) {
    return EachName(shown.toStdString(), [](std::string_view name) { return ParsedEntryName(name); });
}

QString ShownLocalPath(const std::string& bytes) {
    return QString::fromStdString(EachName(bytes, [](std::string_view name) { return EscapeName(name); }));
}

}  // namespace tarnwick
