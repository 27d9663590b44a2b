/*
 * Converts the pictures named on the command line, or found in folders and disc images, to BMP or
 * PNG files, several at once. RunConvert settles the options and the output folder, collects the
 * inputs and drops those whose output is already taken; RunJobs then has ConvertFile handle each
 * remaining input by its index and hands the JobResult to a callback that feeds BatchProgress. The
 * identities of the inputs are complete before the first job starts and are only read by the jobs,
 * while CheckedFolders changes as they run and so has a lock.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>

#include "cli/batch_progress.h"
#include "cli/command.h"
#include "cli/input_files.h"
#include "cli/input_source.h"
#include "cli/job_runner.h"
#include "cli/picture_file.h"
#include "cli/output_folder.h"
#include "core/escaped_name.h"
#include "core/file_identity.h"
#include "service/picture_convert.h"

namespace tarnwick::cli {
namespace {

// The defaults told here, bmp and one job per processor, are set in RunConvert; the two have to
// change together.
constexpr const char* kHelp =
    "Usage: tarnwick-cli convert [OPTION]... FILE...\n"
    "Write the picture of each FILE (3DO CEL or IMAG, or the first frame of a 3DO\n"
    "stream, ANIM file, streamed cel animation or slide show) as a 32-bit BMP file\n"
    "named FILE.bmp, beside FILE or in DIR; an existing file is replaced, whole or\n"
    "not at all, but never one of the FILEs themselves. Sound files have no picture.\n"
    "\n"
    "  -o, --output=DIR     write the files into DIR (created if missing); the files\n"
    "                       found in a folder go into a copy of its tree there\n"
    "  -r, --recursive      convert every file in the folders given, and in theirs\n"
    "  -f, --format=FORMAT  bmp (the default) or png; FILE.png holds the same pixels,\n"
    "                       with undrawn CEL pixels transparent\n"
    "  -j, --jobs=N         convert N files at once (default: one per processor)\n"
    "      --help           show this help and exit\n"
    "\n"
    "Prints one line per file written, in the order of the command line, folders\n"
    "listed by name, and a summary on standard error when more than one file was\n"
    "tried. Files found in folders that are no pictures are passed over silently.\n"
    "\n"
    "FILE may also be IMAGE:/PATH, a file inside a 3DO disc image (.iso, .bin, .cue\n"
    "or .chd), and with -r, IMAGE or IMAGE:/FOLDER converts every file of the image\n"
    "or of that folder. Without -o their pictures go into IMAGE.files beside the\n"
    "image, at each file's place in the image; with -o, the image's tree is copied\n"
    "there (a FOLDER by its own name). The image itself is never written.\n"
    "Exit status: 0 when every FILE named was converted and nothing failed, 1 when\n"
    "some could not be, 2 on a usage error.\n";

// Outputs under the output folder stay there: a link among the mirrored folders would lead
// the files elsewhere.
bool Inside(const std::filesystem::path& folder, const std::filesystem::path& root) {
    std::error_code ec;
    // Resolves links, which needs the folder to exist; a folder that cannot be resolved counts as
    // outside. The root is compared as it comes, so it must be resolved already.
    const std::filesystem::path real = std::filesystem::canonical(folder, ec);
    if (ec) return false;
    // Compares whole path components, not characters: /a/outer is not inside /a/out, though the
    // text begins the same.
    const auto [end, unused] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return end == root.end();
}

// Adds the line end itself, since BatchProgress prints err just as it stands.
JobResult Failed(const Error& error) {
    JobResult result;
    result.outcome = JobOutcome::Failed;
    result.err = error.Message() + "\n";
    return result;
}

// The mirrored folders made and found inside the output folder, so that each is checked
// once rather than once per file. Shared by the workers; two that check one folder at once
// both pass, as either would alone.
class CheckedFolders {
public:
    bool Has(const std::string& folder) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return folders_.count(folder) != 0;
    }
    void Add(const std::string& folder) {
        const std::lock_guard<std::mutex> lock(mutex_);
        folders_.insert(folder);
    }

private:
    std::mutex mutex_;
    std::set<std::string> folders_;
};

// Creates first and checks after, because Inside can only resolve a folder that exists. Only a
// folder that passed is remembered; a refused one is checked again, and refused again, for each
// further file meant for it.
Status PrepareFolder(const std::filesystem::path& folder, const std::filesystem::path& root, CheckedFolders& checked) {
    if (checked.Has(folder.string())) return {};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return MakeError(ErrorCode::WriteFailed, "cannot create the folder: " + ec.message()).InFile(folder.string());
    if (!Inside(folder, root))
        return MakeError(ErrorCode::Refused, "not written into: the folder leads outside the output folder")
            .InFile(folder.string());
    checked.Add(folder.string());
    return {};
}

// An input as printed: as it was given, or a file a walk of an image found by its path as
// ls shows it, a name's own '/' escaped.
std::string Printed(const InputFile& input) {
    return input.named || !input.operand.inImage ? EscapeName(input.operand.path) : input.operand.inImage->Printed();
}

JobResult ConvertFile(const InputFile& input, const PictureWriter& writer, const InputIdentities& inputs,
                      const std::optional<std::filesystem::path>& outputRoot, CheckedFolders& checked) {
    const std::string& path = input.operand.path;
    Result<Input> opened = OpenInput(input.operand);
    if (!opened) return Failed(opened.error());
    // The mirrored folder is made when its first file needs it (maybe by another worker);
    // without an output folder, the folders of an image's output folder likewise.
    PrepareOutput prepare;
    // A file found in a walk needs its mirrored folder under the output folder; without an output
    // folder, a file of an image needs the image's own folders. In the other cases prepare stays
    // empty: a named file with -o goes into the folder RunConvert made, and a plain file without
    // -o has its output beside it. The lambdas hold references to this call's parameters and must
    // not outlive it.
    if (!input.named && outputRoot)
        prepare = [&](const std::string& output) {
            return PrepareFolder(std::filesystem::path(output).parent_path(), *outputRoot, checked);
        };
    else if (!outputRoot && input.operand.inImage)
        prepare = [&](const std::string&) { return MakeImageOutputFolders(input.operand, std::nullopt); };
    const ConvertOutcome outcome = ConvertPictureFile(opened->source, input.outputBase, writer, inputs, prepare);
    JobResult result;
    switch (outcome.kind) {
        case ConvertOutcome::Kind::Failed:
            return Failed(*outcome.error);
        case ConvertOutcome::Kind::NotRecognised:
            // A file found in a walk is skipped without a line but still counted as not
            // recognised; a named one gets a line, and RunConvert turns it into exit status 1.
            result.outcome = JobOutcome::Skipped;
            if (input.named) result.err = EscapeName(path) + ": not a picture\n";
            return result;
        case ConvertOutcome::Kind::Converted:
            break;
    }
    result.outcome = JobOutcome::Done;
    result.out = Printed(input) + " -> " + EscapeName(outcome.output) + "\n";
    return result;
}

// Two inputs of one name would write one output: the second is refused, and not converted.
void RefuseSecondOutputs(InputList& inputs, const std::string& extension) {
    std::set<std::string> outputs;
    std::erase_if(inputs.files, [&](const InputFile& input) {
        const std::string output = input.outputBase + extension;
        // The normal form makes two spellings of one path equal: "./a.bmp" and "a.bmp" both become
        // "a.bmp", and the insert that finds it taken reports false. The comparison is by text
        // alone, so links are not followed.
        if (outputs.insert(std::filesystem::path(output).lexically_normal().string()).second) return false;
        inputs.errors.push_back(Printed(input) + ": not converted: " + EscapeName(output) +
                                " is the output of another file of this run");
        return true;
    });
}

}  // namespace

// Usage errors return 2 before any folder is made or input collected; from then on a failure gives
// 1.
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
    const std::optional<PictureFormat> format = ParsePictureFormat(OptionValue(parsed, 'f').value_or("bmp"));
    if (!format) return UsageError("convert", "the format must be bmp or png");
    const std::optional<std::string> jobsText = OptionValue(parsed, 'j');
    const std::optional<int> jobs = jobsText ? ParseJobs(*jobsText) : ProcessorCount();
    if (!jobs) return UsageError("convert", "the number of jobs must be a whole number from 1 to 1024");

    std::optional<std::filesystem::path> outputRoot;
    if (outputDir) {
        const Result<std::filesystem::path> made = MakeOutputFolder(*outputDir);
        if (!made) {
            std::cerr << made.error().Message() << '\n';
            return 1;
        }
        outputRoot = *made;
    }

    const PictureWriter writer = WriterFor(*format);
    InputList inputs = CollectInputs(parsed.operands, OptionValue(parsed, 'r').has_value(), outputDir);
    // No output may replace an input of the run (a hard link to it, or a file named like one's output).
    InputIdentities identities;
    // Has to come before RefuseSecondOutputs, which removes entries from the list: a refused input
    // is still an input that no output may replace.
    for (const InputFile& input : inputs.files) AddInputFiles(input.operand, identities);
    RefuseSecondOutputs(inputs, writer.extension);
    BatchProgress progress(inputs.files.size(), isatty(STDERR_FILENO) == 1);
    for (const std::string& warning : inputs.warnings) std::cerr << "warning: " << warning << '\n';
    // Goes through progress rather than straight to standard error so that these errors count in
    // the summary and in the exit status.
    for (const std::string& error : inputs.errors) progress.Error(error + "\n");

    std::vector<std::string> outputs;
    // Entry k belongs to inputs.files[k], and both callbacks below look inputs up by the same
    // index, so the list must not change from here on.
    for (const InputFile& input : inputs.files) outputs.push_back(input.outputBase);
    bool namedFailed = false;
    CheckedFolders checked;
    RunJobs(
        inputs.files.size(), *jobs, outputs,
        [&](std::size_t i) { return ConvertFile(inputs.files[i], writer, identities, outputRoot, checked); },
        [&](std::size_t i, const JobResult& result) {
            // A crashed job gets a fresh result, so nothing it may have left in out or err is
            // printed, and it counts as an error.
            if (result.crashed) {
                JobResult failed;
                failed.outcome = JobOutcome::Failed;
                failed.err = Printed(inputs.files[i]) + ": the readers crashed on this file (" + result.crash + ")\n";
                progress.Add(failed);
                return;
            }
            // Skipped files are not in errors(), hence the flag: a single named file that is no
            // picture leaves errors() at 0, yet the exit status is 1.
            if (result.outcome == JobOutcome::Skipped && inputs.files[i].named) namedFailed = true;
            progress.Add(result);
        });
    // Refused inputs have moved from files to errors, so the sum still counts them: one converted
    // and one refused make 2, and the summary is printed.
    progress.Finish(inputs.files.size() + inputs.errors.size() > 1);
    return progress.errors() > 0 || namedFailed ? 1 : 0;
}

}  // namespace tarnwick::cli
