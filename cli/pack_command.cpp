/*
 * Runs the pack command, which makes either a BIG archive or a 3DO disc image from a folder; the
 * output's name alone decides which. RunPack parses the arguments and makes the checks both kinds
 * share, then either calls PackBig itself or passes the parsed arguments to RunDiscPack. That one
 * fills a DiscPackRequest, calls PackDisc and prints its report. The work on the files lies in
 * those two services; the code here turns options into requests, and results into messages and
 * exit statuses, with errors going to std::cerr.
 */
#include <iostream>

#include "archive/big_pack.h"
#include "cli/command.h"
#include "core/escaped_name.h"
#include "service/disc_pack.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli pack DIR -o ARCHIVE\n"
    "       tarnwick-cli pack --like IMAGE DIR -o NEW.iso|NEW.cue|NEW.chd [--remove PATH]...\n"
    "       tarnwick-cli pack DIR -o NEW.iso|NEW.cue|NEW.chd [--label NAME]\n"
    "Make the BIG archive ARCHIVE again from DIR, a folder that extract wrote: its\n"
    "header NAME.bigh and the members 0.big, 1.big, ... beside it. When no member\n"
    "changed size each keeps its place, and the archive is the original byte for\n"
    "byte; otherwise the members follow the header in their old order, at the\n"
    "alignment their old offsets shared, and the header gets their new sizes and\n"
    "offsets. ARCHIVE is written whole or not at all, never over a file of DIR.\n"
    "\n"
    "An output named .iso, .cue or .chd is a 3DO disc image: an ISO of 2048-byte\n"
    "sectors (the data track alone), a cue sheet with its BIN of raw Mode 1 sectors\n"
    "and CD audio beside it, or a CHD. With --like, every file of DIR (as unpack\n"
    "wrote it, or any part of that tree) takes the place of the image's file at the\n"
    "same path, names compared without case; a file the image lacks is added, and\n"
    "everything else is the image's, sector for sector. A file that outgrows its\n"
    "blocks moves after the last block in use. One line is printed per file\n"
    "replaced, added or removed. Without --like, DIR is laid out as a fresh disc,\n"
    "its 'Track NN.wav' files (44.1 kHz 16-bit stereo) as CD audio tracks after\n"
    "the data track.\n"
    "\n"
    "  -o, --output=FILE     the archive or image to write (required)\n"
    "      --like=IMAGE      make the disc like IMAGE (.iso, .bin, .cue or .chd)\n"
    "      --remove=PATH     take the file PATH out of the image (repeatable)\n"
    "      --label=NAME      the volume name of a fresh disc (the folder's name)\n"
    "      --help            show this help and exit\n"
    "\n"
    "Exit status: 0 when the archive or image was written, 1 when DIR is no such\n"
    "folder, the input is refused or the output could not be written, 2 on a usage\n"
    "error.\n";

// Keys for the options that have no short letter; they only need to differ from 'o' and from one
// another, as the lookups tie an option to its key.
constexpr char kLike = '\x01', kRemove = '\x02', kLabel = '\x03';

int RunDiscPack(const ParsedArgs& parsed, const std::string& output) {
    DiscPackRequest request;
    request.folder = parsed.operands.front();
    request.output = output;
    request.like = OptionValue(parsed, kLike);
    request.label = OptionValue(parsed, kLabel).value_or("");
    // --remove may be given more than once, so its values are gathered from the whole option list
    // instead of through OptionValue, which yields a single one.
    for (const auto& [name, value] : parsed.options)
        if (name == kRemove) request.removed.push_back(value);
    // The limit counts bytes, not letters: 32 bytes pass, while 17 two-byte UTF-8 letters make 34
    // and are refused.
    if (request.label.size() > 32) return UsageError("pack", "a volume name holds at most 32 bytes");
    // An empty --label counts as none given, so it does not clash with --like.
    if (request.like && !request.label.empty()) return UsageError("pack", "--label names a fresh disc; with --like the image's label is kept");
    const Result<DiscPackReport> report = PackDisc(request);
    if (!report) {
        std::cerr << report.error().Message() << '\n';
        return 1;
    }
    for (const std::string& line : report->lines) std::cout << line << '\n';
    // The notes go to standard output and leave the status at 0, since the image has been written.
    if (report->staleSignatures)
        std::cout << "note: the disc changed, so its signatures file no longer matches it; consoles that check the "
                     "disc's signatures will refuse it\n";
    if (report->tracksLeftOut > 0)
        std::cout << "note: an ISO holds the data track alone; " << report->tracksLeftOut
                  << " CD audio track(s) left out (write a .cue or .chd to keep them)\n";
    std::cout << EscapeName(output) << ": " << report->dataSectors << " data sectors, " << report->audioTracks
              << (report->audioTracks == 1 ? " audio track\n" : " audio tracks\n");
    return 0;
}

}  // namespace

int RunPack(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(
        args, {{'o', "output", true}, {kLike, "like", true}, {kRemove, "remove", true}, {kLabel, "label", true}});
    if (!parsed.error.empty()) return UsageError("pack", parsed.error);
    // Help is answered before the output and the folder are asked for, so --help works alone.
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    const std::optional<std::string> output = OptionValue(parsed, 'o');
    if (!output || output->empty()) return UsageError("pack", "no archive or image to write (-o FILE)");
    if (parsed.operands.size() != 1) return UsageError("pack", "give one folder");
    if (IsDiscOutputName(*output)) return RunDiscPack(parsed, *output);
    // Reached only for an archive name, where these options would have no effect; -o game.big
    // --label X therefore ends as a usage error.
    if (OptionValue(parsed, kLike) || OptionValue(parsed, kRemove) || OptionValue(parsed, kLabel))
        return UsageError("pack", "--like, --remove and --label make a disc image: name it .iso, .cue or .chd");
    const Result<PackReport> report = PackBig(parsed.operands.front(), *output);
    if (!report) {
        std::cerr << report.error().Message() << '\n';
        return 1;
    }
    std::cout << EscapeName(*output) << ": " << report->members << " members, " << report->bytes << " bytes"
              << (report->keptLayout ? ", every member at its old offset" : ", new offsets") << '\n';
    return 0;
}

}  // namespace tarnwick::cli
