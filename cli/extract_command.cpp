/*
 * Opens the named archives, works out a target folder for each and passes the whole list to
 * ExtractArchives, then prints one line per outcome. An operand that cannot be opened stays in the
 * list with its error, so the others are still tried and its failure is reported with theirs.
 */
#include <filesystem>
#include <iostream>
#include <system_error>

#include "archive/file_name.h"
#include "cli/command.h"
#include "cli/input_source.h"
#include "cli/output_folder.h"
#include "core/escaped_name.h"
#include "service/extract_run.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli extract [-o DIR] ARCHIVE...\n"
    "Copy the header and every member of each BIG ARCHIVE into the folder ext_NAME\n"
    "beside it (NAME being the archive's file name): NAME.bigh holds the header, and\n"
    "0.big, 1.big, ... the members, numbered at the width of the member count.\n"
    "ARCHIVE may be IMAGE:/PATH, an archive inside a 3DO disc image; its folder is\n"
    "then made in IMAGE.files beside the image, at the archive's place in the image.\n"
    "Existing files of the same names are replaced; each is written whole or not at\n"
    "all. An archive whose members overlap, or whose bytes or files do not fit the\n"
    "free space of the folder's file system, is refused before anything is written.\n"
    "\n"
    "  -o, --output DIR  make the folders inside DIR instead (created if missing)\n"
    "      --help        show this help and exit\n"
    "\n"
    "Exit status: 0 when every archive was extracted whole, 1 when some file is not a\n"
    "BIG archive, cannot be read or is refused, or a file could not be written (the\n"
    "run stops at the first write that fails), 2 on a usage error.\n";

}  // namespace

int RunExtract(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true}});
    if (!parsed.error.empty()) return UsageError("extract", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.empty()) return UsageError("extract", "no archives");

    // An empty value for -o counts as none given: outputDir stays unset.
    const std::string parent = OptionValue(parsed, 'o').value_or("");
    if (!parent.empty()) {
        if (const Result<std::filesystem::path> made = MakeOutputFolder(parent); !made) {
            std::cerr << made.error().Message() << '\n';
            return 1;
        }
    }
    std::vector<ArchiveToExtract> archives;
    const std::optional<std::string> outputDir = parent.empty() ? std::nullopt : std::optional(parent);
    for (const std::string& operand : parsed.operands) {
        // The reference is into the vector and holds until the next emplace_back, so it must not
        // be kept past this pass of the loop.
        ArchiveToExtract& archive = archives.emplace_back();
        archive.path = operand;
        Result<Operand> found = FindOperand(operand);
        // When the operand was not found, its error is passed on as the input's, so one check
        // covers both steps. Past that check, found is known to hold a value.
        Result<Input> input = found ? OpenInput(*found) : Result<Input>(std::move(found).error());
        if (!input) {
            archive.openError = std::move(input).error();
            continue;
        }
        archive.path = input->name;
        archive.source = std::move(input->source);
        const std::string base = OutputBase(*found, outputDir);
        archive.name = ExtractFileName(base);
        archive.folder = ExtractFolderPath(base);
        archive.inputFiles = InputFiles(*found);
        // Captured by value, since found is gone once this pass ends while the function is stored
        // for ExtractArchives. Folders for an archive inside an image are thus made when the
        // function is called, not while the list is built.
        archive.prepare = [operand = *found, outputDir] { return MakeImageOutputFolders(operand, outputDir); };
    }
    const ExtractRunReport run = ExtractArchives(archives);
    // An outcome has either an error or a report to read, so the report is touched only past the
    // error check.
    for (const ArchiveOutcome& outcome : run.archives) {
        if (outcome.error) {
            std::cerr << outcome.error->Message() << '\n';
            continue;
        }
        std::cout << EscapeName(outcome.report->folder) << "/: " << outcome.report->filesWritten << " files, "
                  << outcome.report->bytesWritten << " bytes\n";
    }
    return run.Complete() ? 0 : 1;
}

}  // namespace tarnwick::cli
