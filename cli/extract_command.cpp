#include <filesystem>
#include <iostream>
#include <system_error>

#include "archive/big_extract.h"
#include "archive/big_listing.h"
#include "cli/command.h"
#include "core/file.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli extract [-o DIR] ARCHIVE...\n"
    "Copy the header and every member of each BIG ARCHIVE into the folder ext_NAME\n"
    "beside it (NAME being the archive's file name): NAME.bigh holds the header, and\n"
    "0.big, 1.big, ... the members, numbered at the width of the member count.\n"
    "Existing files of the same names are replaced.\n"
    "\n"
    "  -o, --output DIR  make the folders inside DIR instead (created if missing)\n"
    "      --help        show this help and exit\n"
    "\n"
    "Exit status: 0 when every archive was extracted whole, 1 when some file is not a\n"
    "BIG archive, cannot be read, or could not be written whole, 2 on a usage error.\n";

// 0 when every entry of the archive was written whole.
int ExtractOne(const std::string& path, const std::string& parent) {
    if (!File::OpenRead(path).IsOpen()) {
        std::cerr << path << ": cannot be read\n";
        return 1;
    }
    ResetBig();
    if (OpenBig(path) != 1) {
        std::cerr << path << ": not a BIG archive\n";
        return 1;
    }
    const ExtractReport report = ExtractBig(path, hackstr, parent);
    ResetBig();
    if (!report.archiveOpened) {
        std::cerr << path << ": cannot be read\n";
        return 1;
    }
    std::cout << report.folder << "/: " << report.filesWritten << " files, " << report.bytesWritten
              << " bytes\n";
    if (report.Complete()) return 0;
    if (!report.folderReady) std::cerr << report.folder << ": cannot create the folder\n";
    std::cerr << path << ": extraction incomplete, not written:";
    for (const std::string& name : report.failedEntries) std::cerr << ' ' << name;
    std::cerr << '\n';
    return 1;
}

}  // namespace

int RunExtract(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true}});
    if (!parsed.error.empty()) return UsageError("extract", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.empty()) return UsageError("extract", "no archives");

    const std::string parent = OptionValue(parsed, 'o').value_or("");
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (!std::filesystem::is_directory(parent, ec)) {
            std::cerr << parent << ": cannot create the folder\n";
            return 1;
        }
    }
    int status = 0;
    for (const std::string& path : parsed.operands) status |= ExtractOne(path, parent);
    return status;
}

}  // namespace tarnwick::cli
