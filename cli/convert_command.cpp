#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "cli/batch_progress.h"
#include "cli/command.h"
#include "cli/input_files.h"
#include "cli/job_runner.h"
#include "cli/picture_file.h"
#include "load/loader.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli convert [OPTION]... FILE...\n"
    "Write the picture of each FILE (3DO CEL or IMAG, or the first frame of a 3DO\n"
    "stream) as a 32-bit BMP file named FILE.bmp, beside FILE or in DIR; an existing\n"
    "file is replaced.\n"
    "\n"
    "  -o, --output=DIR     write the files into DIR; the files found in a folder\n"
    "                       go into a copy of its tree there\n"
    "  -r, --recursive      convert every file in the folders given, and in theirs\n"
    "  -f, --format=FORMAT  bmp (the default) or png; FILE.png holds the same pixels,\n"
    "                       with undrawn CEL pixels transparent\n"
    "  -j, --jobs=N         convert N files at once (default: one per processor)\n"
    "      --help           show this help and exit\n"
    "\n"
    "Prints one line per file written, in the order of the command line, folders\n"
    "listed by name, and a summary on standard error when more than one file was\n"
    "tried. Files found in folders that are no pictures are passed over silently.\n"
    "Exit status: 0 when every FILE named was converted and nothing failed, 1 when\n"
    "some could not be, 2 on a usage error.\n";

std::optional<int> ParseJobs(const std::string& text) {
    int jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > 1024) return std::nullopt;
    return jobs;
}

int ProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1 : count > 1024 ? 1024 : static_cast<int>(count);
}

JobResult ConvertFile(const InputFile& input, PictureFormat format) {
    JobResult result;
    const Result<LoadedFile> loaded = LoadResourceFile(input.path);
    if (!loaded) {
        if (loaded.error().code == ErrorCode::CannotOpen) {
            result.kind = kBatchFailed;
            result.err = input.path + ": cannot be read\n";
        } else {
            result.kind = kBatchNotRecognised;
            if (input.named) result.err = input.path + ": not a picture\n";
        }
        return result;
    }
    const std::string output = input.outputBase + PictureExtension(format);
    const auto write = [&] { return WritePicture(format, output, loaded->shown()); };
    bool written = write();
    if (!written) {
        // The mirrored folder is made when its first file needs it (maybe by another worker).
        const std::filesystem::path folder = std::filesystem::path(output).parent_path();
        std::error_code ec;
        if (!folder.empty() && (std::filesystem::create_directories(folder, ec) || std::filesystem::is_directory(folder)))
            written = write();
    }
    if (!written) {
        result.kind = kBatchFailed;
        result.err = output + ": cannot be written\n";
        return result;
    }
    result.kind = kBatchConverted;
    result.out = input.path + " -> " + output + "\n";
    return result;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
    const ParsedArgs parsed =
        ParseArgs(args, {{'o', "output", true}, {'r', "recursive", false}, {'f', "format", true}, {'j', "jobs", true}});
    if (!parsed.error.empty()) return UsageError("convert", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.empty()) return UsageError("convert", "no input files");
    const std::optional<std::string> outputDir = OptionValue(parsed, 'o');
    if (outputDir && !std::filesystem::is_directory(*outputDir))
        return UsageError("convert", "'" + *outputDir + "' is not a directory");
    const std::optional<PictureFormat> format = ParsePictureFormat(OptionValue(parsed, 'f').value_or("bmp"));
    if (!format) return UsageError("convert", "the format must be bmp or png");
    const std::optional<std::string> jobsText = OptionValue(parsed, 'j');
    const std::optional<int> jobs = jobsText ? ParseJobs(*jobsText) : ProcessorCount();
    if (!jobs) return UsageError("convert", "the number of jobs must be a whole number from 1 to 1024");

    const InputList inputs = CollectInputs(parsed.operands, OptionValue(parsed, 'r').has_value(), outputDir);
    BatchProgress progress(inputs.files.size(), isatty(STDERR_FILENO) == 1);
    for (const std::string& error : inputs.errors) progress.Error(error + "\n");

    std::vector<std::string> outputs;
    for (const InputFile& input : inputs.files) outputs.push_back(input.outputBase);
    bool namedFailed = false;
    RunJobs(
        inputs.files.size(), *jobs, outputs,
        [&](std::size_t i) { return ConvertFile(inputs.files[i], *format); },
        [&](std::size_t i, const JobResult& result) {
            if (result.crashed) {
                progress.Add({kBatchFailed, "", inputs.files[i].path + ": the readers crashed on this file\n"});
                return;
            }
            if (result.kind == kBatchNotRecognised && inputs.files[i].named) namedFailed = true;
            progress.Add(result);
        });
    progress.Finish(inputs.files.size() + inputs.errors.size() > 1);
    return progress.errors() > 0 || namedFailed ? 1 : 0;
}

}  // namespace tarnwick::cli
