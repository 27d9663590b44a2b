/*
 * Runs the unpack command, which writes the contents of a 3DO disc image into a folder. RunUnpack
 * opens the image, settles the folder's name and leaves the writing to UnpackDisc, whose report it
 * prints. The folder is the one DiscUnpackFolder derives from the image's path unless -o names
 * another. Warnings and errors go to std::cerr, the closing line of counts to std::cout.
 */
#include <filesystem>
#include <iostream>
#include <system_error>

#include "cli/command.h"
#include "core/escaped_name.h"
#include "service/disc_unpack.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli unpack [-o DIR] IMAGE\n"
    "Write every folder and file of a 3DO disc image (.iso, .bin, .cue or .chd) byte\n"
    "for byte into the folder IMAGE.files beside it, and each CD audio track as a WAV\n"
    "file (\"Track 02.wav\", ...) at the top of that folder. A name that is not safe\n"
    "as a file name (holding '/', control bytes, or being . or ..) is written under a\n"
    "safe one; a name used twice in a folder gets \"~2\". Existing files of the same\n"
    "names are replaced; each is written whole or not at all. The whole image is read\n"
    "and checked, and the free space and file count of the output's file system, before\n"
    "anything is written: a damaged or hostile image writes nothing.\n"
    "\n"
    "  -o, --output DIR  write the tree into DIR instead (created if missing)\n"
    "      --help        show this help and exit\n"
    "\n"
    "Exit status: 0 when the image was unpacked whole, 1 when it cannot be read or\n"
    "is refused or a file could not be written, 2 on a usage error.\n";

}  // namespace

int RunUnpack(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true}});
    if (!parsed.error.empty()) return UsageError("unpack", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.size() != 1) return UsageError("unpack", parsed.operands.empty() ? "no image" : "one image at a time");
    const std::string& imagePath = parsed.operands.front();
    Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(imagePath);
    if (!image) {
        std::cerr << image.error().Message() << '\n';
        return 1;
    }
    // A folder given that stands already is used by its real path (a link to a folder is
    // followed); one that does not is made only once the image has passed its checks.
    std::string folder = DiscUnpackFolder(imagePath);
    if (const std::optional<std::string> output = OptionValue(parsed, 'o')) {
        std::error_code ec;
        // canonical fails on a path that does not exist, and the error code then selects the text
        // as given; ec is a choice between two names here, not a failure to report.
        const std::filesystem::path real = std::filesystem::canonical(*output, ec);
        folder = ec ? *output : real.string();
    }
    const UnpackReport report = UnpackDisc(**image, folder);
    // Warnings come out before the error is looked at, so a failed unpacking shows them as well.
    for (const std::string& warning : report.warnings) std::cerr << "warning: " << warning << '\n';
    if (report.error) {
        std::cerr << report.error->Message() << '\n';
        return 1;
    }
    // The folder is printed as the report names it, escaped because that name may derive from the
    // image's own.
    std::cout << EscapeName(report.folder) << "/: " << report.files << " files, " << report.folders << " folders, "
              << report.bytes << " bytes\n";
    return 0;
}

}  // namespace tarnwick::cli
