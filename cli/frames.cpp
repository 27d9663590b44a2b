/*
 * Opens one stream file and has ExportFrames write its frames as numbered pictures, in the format
 * and folder the options choose. The options are checked before any folder is made, and the folder
 * given with -o is made before the input is opened. Frame errors come back in the report beside
 * the count of what was written, so both are printed.
 */
#include <filesystem>
#include <iostream>

#include "cli/command.h"
#include "cli/input_source.h"
#include "cli/picture_file.h"
#include "cli/output_folder.h"
#include "service/frame_export.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli frames [-o DIR] [-f FORMAT] FILE\n"
    "Write every frame of FILE (a 3DO film stream, ANIM file, streamed cel animation\n"
    "or slide show) once, in file order from the first to the last, as 32-bit BMP\n"
    "files named FILE_fr_0.bmp, FILE_fr_1.bmp, ..., beside FILE or in DIR; existing\n"
    "files are replaced, whole or not at all. A streamed animation of several channels\n"
    "gives FILE_<channel>_fr_0.bmp, ... for each. A pause at a stream header and the\n"
    "return to the start after the last frame are not frames. FILE may be\n"
    "IMAGE:/PATH, a file inside a 3DO disc image: its frames then go into\n"
    "IMAGE.files beside the image, at the file's place in the image.\n"
    "\n"
    "  -o, --output=DIR     write the files into DIR (created if missing)\n"
    "  -f, --format=FORMAT  bmp (the default) or png, giving FILE_fr_0.png, ...\n"
    "      --help           show this help and exit\n"
    "\n"
    "Prints how many frames were written. A write that fails for want of space or\n"
    "permission stops the run. Exit status: 0 when every frame was written, 1 when\n"
    "FILE is not a stream, a chunk cuts the stream short, or some frame could not be\n"
    "decoded or written, 2 on a usage error.\n";

}  // namespace

int RunFrames(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true}, {'f', "format", true}});
    if (!parsed.error.empty()) return UsageError("frames", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    // Both no operand and several are usage errors.
    if (parsed.operands.size() != 1) return UsageError("frames", "expected one stream file");
    const std::string& path = parsed.operands[0];
    const std::optional<std::string> outputDir = OptionValue(parsed, 'o');
    // Without -f the text "bmp" goes through the same parser, so the default needs no path of its
    // own.
    const std::optional<PictureFormat> format = ParsePictureFormat(OptionValue(parsed, 'f').value_or("bmp"));
    if (!format) return UsageError("frames", "the format must be bmp or png");
    if (outputDir) {
        if (const Result<std::filesystem::path> made = MakeOutputFolder(*outputDir); !made) {
            std::cerr << made.error().Message() << '\n';
            return 1;
        }
    }

    Result<Operand> found = FindOperand(path);
    // A failed lookup carries its error into input, which leaves one place to report it; found may
    // be read freely after that check.
    Result<Input> input = found ? OpenInput(*found) : Result<Input>(std::move(found).error());
    if (!input) {
        std::cerr << input.error().Message() << '\n';
        return 1;
    }
    // Tells the export which files are being read, so that it can know them from the ones it
    // writes.
    InputIdentities inputs;
    AddInputFiles(*found, inputs);
    const Result<FrameExportReport> report = ExportFrames(input->source, OutputBase(*found, outputDir),
                                                          WriterFor(*format), inputs,
                                                          [&] { return MakeImageOutputFolders(*found, outputDir); });
    if (!report) {
        std::cerr << report.error().Message() << '\n';
        return 1;
    }
    // These errors did not void the report: the count of written frames is still printed below,
    // and the exit status comes from Complete().
    for (const Error& error : report->errors) std::cerr << error.Message() << '\n';
    if (report->cutShort) std::cerr << "warning: " << report->cutShort->Message() << "; the stream is cut short there\n";
    const int32_t written = report->written;
    std::cout << written << (written == 1 ? " frame" : " frames") << " written\n";
    return report->Complete() ? 0 : 1;
}

}  // namespace tarnwick::cli
