#include <iostream>

#include "archive/big_pack.h"
#include "cli/command.h"
#include "core/escaped_name.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli pack DIR -o ARCHIVE\n"
    "Make the BIG archive ARCHIVE again from DIR, a folder that extract wrote: its\n"
    "header NAME.bigh and the members 0.big, 1.big, ... beside it. When no member\n"
    "changed size each keeps its place, and the archive is the original byte for\n"
    "byte; otherwise the members follow the header in their old order, at the\n"
    "alignment their old offsets shared, and the header gets their new sizes and\n"
    "offsets. ARCHIVE is written whole or not at all, never over a file of DIR.\n"
    "\n"
    "  -o, --output=ARCHIVE  the archive to write (required)\n"
    "      --help            show this help and exit\n"
    "\n"
    "Exit status: 0 when the archive was written, 1 when DIR is no such folder or the\n"
    "archive could not be written, 2 on a usage error.\n";

}  // namespace

int RunPack(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{'o', "output", true}});
    if (!parsed.error.empty()) return UsageError("pack", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    const std::optional<std::string> output = OptionValue(parsed, 'o');
    if (!output || output->empty()) return UsageError("pack", "no archive to write (-o ARCHIVE)");
    if (parsed.operands.size() != 1) return UsageError("pack", "give one folder");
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
