/*
 * Turns the export command line into a plan, a set of options and an exit status; the files
 * themselves are written by the RunExport overload that takes the plan. Control runs from parsing
 * through planning, describing disc images and opening the encoders to the run, whose report ends
 * as messages on standard error. Two things are shared with the run by address or reference: the
 * interrupt flag, set by the signal handler, and the progress line, redrawn from a callback. The
 * progress line has to be cleared before the closing messages, or they would continue on it.
 */
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

#include "cli/command.h"
#include "cli/disc_description.h"
#include "cli/export_media.h"
#include "cli/job_runner.h"
#include "core/escaped_name.h"
#include "disc/image_file.h"
#include "service/export_run.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli export [OPTION]... SOURCE... -o DIR\n"
    "Write everything SOURCE holds into DIR in formats any computer opens, with a\n"
    "record of where each file came from and pages to look through it in a browser.\n"
    "SOURCE is a 3DO disc image (.iso, .bin, .cue or .chd), IMAGE:/FOLDER, a folder\n"
    "or files; DIR mirrors its tree (several SOURCEs each under its own name). For\n"
    "each file, by what the readers say it is:\n"
    "  picture (CEL, IMAG, banner)        NAME.png, undrawn pixels transparent\n"
    "  ANIM, streamed animation, slides   NAME.png, an animated PNG with each frame's\n"
    "                                     own time, looping (NAME_<channel>.png for\n"
    "                                     each channel); its sound as NAME.flac\n"
    "  film                               NAME.mkv (Cinepak copied, sound as FLAC)\n"
    "                                     and NAME.webm (VP9 and Opus, for browsers)\n"
    "  sound, CD audio track              NAME.flac\n"
    "  BIG archive                        NAME copied, its members in NAME.files/\n"
    "  anything else, or refused          NAME copied byte for byte\n"
    "DIR/manifest.json and DIR/manifest.csv record every file: its path, size, CRC32,\n"
    "SHA-1, kind and 'info' line, the files written from it or why it was only\n"
    "copied; and of a disc image its volume facts and tracks. DIR/index.html and an\n"
    "index.html in each folder show the pictures, animations, films and sounds.\n"
    "\n"
    "  -o, --output=DIR  write into DIR (created if missing; required)\n"
    "  -j, --jobs=N      export N files at once (default: one per processor)\n"
    "      --no-web      write no WebM films\n"
    "      --resume      keep the files whose outputs and manifest rows are there\n"
    "  -q, --quiet       no progress and no summary\n"
    "      --help        show this help and exit\n"
    "\n"
    "On a terminal one progress line is kept up to date; otherwise a line is printed\n"
    "per file. Ctrl+C stops at once: no file is left half written, and the manifest\n"
    "tells what was finished. Exit status: 0 when every file was exported, 1 when\n"
    "some output could not be written or the run was stopped, 2 on a usage error.\n";

// Set from the signal handler and handed to the run as options.cancel. Nothing here sets it back
// to false, so once it is set, a later run in the same process would start out cancelled.
std::atomic<bool> interrupted{false};

// A signal handler may interrupt the program inside an allocation or a print, so it does no more
// than one atomic store; reporting the stop is left to RunExport.
void OnInterrupt(int) { interrupted.store(true); }

// Ctrl+C asks the run to stop; a second one ends the process as usual.
void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // SA_RESETHAND puts the default action back as the handler is entered, which is why the second
    // Ctrl+C ends the process. SA_RESTART is not set, so a blocking system call that the signal
    // lands in may return early with EINTR.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

// Cuts off fractions and does not split hours from minutes: 3725.9 seconds give 3725 / 60 = 62 and
// 3725 % 60 = 5, shown as "62:05".
std::string Duration(double seconds) {
    const auto whole = static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// Divides by 1 << 20, so 1572864 bytes read "1.5 MiB".
std::string MiB(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// The progress line: redrawn in place on a terminal, at most ten times a second; a plain
// line per file otherwise.
class ProgressLine {
public:
    explicit ProgressLine(bool live) : live_(live), start_(std::chrono::steady_clock::now()) {}

    // Takes no lock, though it changes shownDone_, drawn_ and shown_, so calls must not overlap.
    void Show(const ExportProgress& progress) {
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (!live_) {
            // Several reports may come while the same number of files is done; the plain log gets
            // a line when that number changes. As shownDone_ starts at 0, a report with no file
            // done prints nothing.
            if (progress.filesDone == shownDone_) return;
            shownDone_ = progress.filesDone;
            std::cerr << "[" << progress.filesDone << "/" << progress.files << "] " << EscapeName(progress.current) << '\n';
            return;
        }
        // Reports with no file done or all files done pass the time limit, so the first state and
        // the final count are not swallowed by it.
        if (progress.filesDone != 0 && progress.filesDone != progress.files && now - drawn_ < std::chrono::milliseconds(100))
            return;
        drawn_ = now;
        std::string line = std::to_string(progress.filesDone) + "/" + std::to_string(progress.files) + " files, " +
                           MiB(progress.bytesDone) + " of " + MiB(progress.bytes) + ", " + Duration(elapsed);
        // The time left assumes the rate so far holds: 25 of 100 MiB in 10 seconds gives 10 * 75 /
        // 25, shown as "0:30 left". The two bounds keep the division from a zero and the unsigned
        // subtraction from wrapping round.
        if (progress.bytesDone > 0 && progress.bytesDone < progress.bytes)
            line += ", " + Duration(elapsed * static_cast<double>(progress.bytes - progress.bytesDone) /
                                    static_cast<double>(progress.bytesDone)) + " left";
        line += ", " + EscapeName(progress.current);
        // The carriage return goes back to the start of the line and the escape sequence erases
        // from there, so a shorter text leaves no tail of the longer one before it. The file name
        // stands last, so the cut at 160 bytes takes from it before the counts.
        std::cerr << "\r\033[K" << line.substr(0, 160) << std::flush;
        shown_ = true;
    }

    void Starting(const std::string& what) {
        if (live_) {
            std::cerr << "\r\033[K" << what << std::flush;
            shown_ = true;
        } else {
            std::cerr << what << '\n';
        }
    }

    // Does nothing unless a live line was drawn, which keeps escape sequences out of a redirected
    // log; calling it twice is harmless.
    void Clear() {
        if (shown_) std::cerr << "\r\033[K" << std::flush;
        shown_ = false;
    }

private:
    bool live_;
    bool shown_ = false;
    std::size_t shownDone_ = 0;
    std::chrono::steady_clock::time_point start_, drawn_;
};

// The numbers overlap: each row counts under its kind, and may count again as copied and as
// refused. An archive that also has a reason in copiedWhy still counts once as copied, both being
// tested in one condition.
void PrintSummary(const ExportReport& report) {
    std::map<std::string, int> kinds;
    int copied = 0, refused = 0;
    for (const ExportedFile& row : report.files) {
        ++kinds[ExportKindName(row.kind)];
        if (row.kind == ExportKind::Refused) ++refused;
        if (!row.copiedWhy.empty() || row.kind == ExportKind::Other || row.kind == ExportKind::Archive) ++copied;
    }
    std::cerr << report.files.size() << (report.files.size() == 1 ? " file" : " files") << " exported";
    // The first kind follows a colon and the later ones a comma; with no rows neither is printed.
    // The map lists the kinds in the order of their names.
    const char* separator = ": ";
    for (const auto& [kind, count] : kinds) {
        std::cerr << separator << count << ' ' << kind;
        separator = ", ";
    }
    std::cerr << "; " << copied << " copied, " << refused << " refused by the readers";
    if (!report.errors.empty()) std::cerr << ", " << report.errors.size() << " failed";
    std::cerr << '\n';
}

}  // namespace

int RunExport(const std::vector<std::string>& args) {
    // The keys '\1' and '\2' stand for the long options that have no short letter; OptionValue
    // below finds them by the same keys.
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true},
                                               {'j', "jobs", true},
                                               {'\1', "no-web", false},
                                               {'\2', "resume", false},
                                               {'q', "quiet", false}});
    if (!parsed.error.empty()) return UsageError("export", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.empty()) return UsageError("export", "no source");
    const std::optional<std::string> folder = OptionValue(parsed, 'o');
    if (!folder) return UsageError("export", "no output folder (-o DIR)");
    const std::optional<std::string> jobsText = OptionValue(parsed, 'j');
    const std::optional<int> jobs = jobsText ? ParseJobs(*jobsText) : ProcessorCount();
    if (!jobs) return UsageError("export", "the number of jobs must be a whole number from 1 to 1024");
    const bool quiet = OptionValue(parsed, 'q').has_value();

    // Planning is not given the flag, so a first Ctrl+C during it is merely remembered until the
    // run gets the flag through options.cancel.
    CatchInterrupt();
    ProgressLine line(isatty(STDERR_FILENO) == 1);
    if (!quiet) line.Starting("export: reading " + EscapeName(parsed.operands.front()) + " ...");
    Result<ExportPlan> plan = PlanExport(parsed.operands, *folder);
    if (!plan) {
        line.Clear();
        std::cerr << plan.error().Message() << '\n';
        return plan.error().code == ErrorCode::Usage ? 2 : 1;
    }
    // The description is an extra: an image that cannot be opened or described leaves
    // source.description as the plan had it and does not fail the export.
    for (ExportSourceFacts& source : plan->sources) {
        if (!IsDiscImageName(source.path)) continue;
        Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(source.path);
        if (Result<std::string> text = image ? DescribeDisc(**image) : Result<std::string>(std::move(image).error()))
            source.description = *text;
    }
    Result<std::unique_ptr<ExportMedia>> media = OpenExportMedia();
    // Missing encoders are a warning, not an end: the run goes on with a null media pointer.
    if (!media) std::cerr << "warning: " << media.error().Message() << '\n';

    ExportOptions options;
    options.folder = *folder;
    options.jobs = *jobs;
    options.web = !OptionValue(parsed, '\1').has_value();
    options.resume = OptionValue(parsed, '\2').has_value();
    // A borrowed pointer: media keeps ownership and, like line and interrupted, outlives the call
    // that uses it.
    options.media = media ? media->get() : nullptr;
    options.cancel = &interrupted;
    if (!quiet) options.progress = [&](const ExportProgress& progress) { line.Show(progress); };
    const ExportReport report = RunExport(*plan, options);
    line.Clear();
    for (const std::string& warning : plan->warnings) std::cerr << "warning: " << warning << '\n';
    for (const Error& error : report.errors) std::cerr << error.Message() << '\n';
    if (report.cancelled) std::cerr << "export: stopped; the manifest tells the files finished\n";
    if (!quiet) PrintSummary(report);
    // A stopped run fails even when its error list is empty.
    return report.errors.empty() && !report.cancelled && !report.stopped ? 0 : 1;
}

}  // namespace tarnwick::cli
