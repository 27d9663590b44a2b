#include <filesystem>
#include <iostream>

#include "cli/command.h"
#include "core/bmp.h"
#include "core/display.h"
#include "core/loader.h"
#include "core/picdata.h"
#include "stream/stream_reader.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli convert [-o DIR] FILE...\n"
    "Write the picture of each FILE (3DO CEL or IMAG, or the first frame of a 3DO\n"
    "stream) as a 32-bit BMP file named FILE.bmp, beside FILE or in DIR; an existing\n"
    "BMP file is replaced.\n"
    "\n"
    "  -o, --output=DIR  write the BMP files into DIR\n"
    "      --help        show this help and exit\n"
    "\n"
    "Prints one line per file written. Exit status: 0 when every FILE was converted,\n"
    "1 when some could not be, 2 on a usage error.\n";

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true}});
    if (!parsed.error.empty()) return UsageError("convert", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.empty()) return UsageError("convert", "no input files");
    const std::optional<std::string> outputDir = OptionValue(parsed, 'o');
    if (outputDir && !std::filesystem::is_directory(*outputDir))
        return UsageError("convert", "'" + *outputDir + "' is not a directory");

    int status = 0;
    for (const std::string& path : parsed.operands) {
        if (LoadResourceFile(path) != 0) {
            std::cerr << path << ": not a picture\n";
            status = 1;
            continue;
        }
        const std::string name = path + ".bmp";
        const std::string output =
            outputDir ? (std::filesystem::path(*outputDir) / std::filesystem::path(name).filename()).string() : name;
        const std::vector<uint32_t> words = PicdataToBitmap(streamstate.isOpen);
        if (!WriteBmp(output, picdata.width, picdata.height, words.data())) {
            std::cerr << output << ": cannot be written\n";
            status = 1;
            continue;
        }
        std::cout << path << " -> " << output << '\n';
    }
    return status;
}

}  // namespace tarnwick::cli
