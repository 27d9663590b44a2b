#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>

#include "archive/big_extract.h"
#include "archive/big_listing.h"
#include "cli/command.h"
#include "cli/output_folder.h"
#include "core/escaped_name.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli extract [-o DIR] ARCHIVE...\n"
    "Copy the header and every member of each BIG ARCHIVE into the folder ext_NAME\n"
    "beside it (NAME being the archive's file name): NAME.bigh holds the header, and\n"
    "0.big, 1.big, ... the members, numbered at the width of the member count.\n"
    "Existing files of the same names are replaced; each is written whole or not at\n"
    "all. An archive whose members overlap, or that does not fit the free space of\n"
    "the folder's file system, is refused before anything is written.\n"
    "\n"
    "  -o, --output DIR  make the folders inside DIR instead (created if missing)\n"
    "      --help        show this help and exit\n"
    "\n"
    "Exit status: 0 when every archive was extracted whole, 1 when some file is not a\n"
    "BIG archive, cannot be read or is refused, or a file could not be written (the\n"
    "run stops at the first write that fails), 2 on a usage error.\n";

enum class Outcome { Extracted, Failed, Stop };

// A write the output refused (no space, no permission, read-only) would fail for every
// later archive as well.
bool OutputFailed(const Error& error) { return error.code == ErrorCode::WriteFailed; }

Outcome ExtractOne(const std::string& path, const std::string& parent, std::set<std::string>& folders) {
    Result<BigListing> listing = BigListing::Open(path);
    if (!listing) {
        std::cerr << listing.error().Message() << '\n';
        return Outcome::Failed;
    }
    const std::string folder = ExtractFolderPath(path, parent);
    if (!folders.insert(std::filesystem::path(folder).lexically_normal().string()).second) {
        std::cerr << EscapeName(path) << ": not extracted: " << EscapeName(folder)
                  << "/ already holds an archive of the same name from this run\n";
        return Outcome::Failed;
    }
    const ExtractReport report = ExtractBig(path, *listing, parent);
    if (report.Complete()) {
        std::cout << EscapeName(report.folder) << "/: " << report.filesWritten << " files, " << report.bytesWritten
                  << " bytes\n";
        return Outcome::Extracted;
    }
    std::cerr << report.error->Message() << '\n';
    return OutputFailed(*report.error) ? Outcome::Stop : Outcome::Failed;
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
        if (const Result<std::filesystem::path> made = MakeOutputFolder(parent); !made) {
            std::cerr << made.error().Message() << '\n';
            return 1;
        }
    }
    int status = 0;
    std::set<std::string> folders;
    for (const std::string& path : parsed.operands) {
        const Outcome outcome = ExtractOne(path, parent, folders);
        if (outcome == Outcome::Extracted) continue;
        status = 1;
        if (outcome == Outcome::Stop) break;
    }
    return status;
}

}  // namespace tarnwick::cli
