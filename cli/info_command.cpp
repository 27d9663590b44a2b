/*
 * Tells in one line what each file holds, asking the disc reader first when the name is that of an
 * image, then the picture and stream readers, then the BIG archive reader. Results go to standard
 * output and refusals to standard error, and one bad file does not keep the next from being told.
 * DescribeDisc also serves the export command, which stores its text with the source.
 */
#include <cstdio>
#include <iostream>
#include <optional>

#include "archive/big_listing.h"
#include "cli/command.h"
#include "cli/disc_description.h"
#include "cli/input_source.h"
#include "core/escaped_name.h"
#include "disc/disc_image.h"
#include "disc/entry_name.h"
#include "disc/file_extents.h"
#include "disc/image_file.h"
#include "load/loader.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelp =
    "Usage: tarnwick-cli info FILE...\n"
    "Print one line per FILE telling what it holds: a 3DO CEL with its size, depth,\n"
    "colouring and packing, an IMAG picture or banner screen with its size, a 3DO\n"
    "stream with its size, codec, the frame count of its header, its frames a second\n"
    "(from the frames' stream times) and its sound, a stream with sound only, an\n"
    "AIFF or AIFC sound file with its sound, or \"unknown\". Sound is told as its\n"
    "coding (SDX2, 8-bit or 16-bit), rate, channels and length, as in\n"
    "\"STREAM 160x120, cvid, 367 frames, 30 fps, sound SDX2 22050 Hz mono, 12.3 s\"\n"
    "or \"AIFC SDX2 22050 Hz mono, 12.3 s\";\n"
    "a BIG archive is told with its member count, after the picture or stream when\n"
    "the file also reads as one. A 3DO disc image (.iso, .bin, .cue or .chd) is told\n"
    "with its volume name, identifiers, block size and count, its files, folders and\n"
    "their bytes, and its tracks, as in \"3DO disc \"SAMPLER\", volume id 0x00001092,\n"
    "root id 0x00000309, 3570 blocks of 2048 bytes, 151 files in 24 folders, 7077883\n"
    "bytes; tracks: 1 data 3570 sectors, 2 audio 8.0 s\". "
    "FILE may be IMAGE:/PATH, a file inside a disc image, told as the same file on\n"
    "disc would be. A file that a reader knows for its kind but refuses\n"
    "is told on standard error with the cause.\n"
    "\n"
    "      --help  show this help and exit\n"
    "\n"
    "Exit status: 0 when every FILE could be read or is of no kind known here, 1 when\n"
    "some could not be opened or were refused, 2 on a usage error.\n";

// A failed count gives no description and drops its error, so a file that is no archive is not an
// error here.
std::optional<std::string> DescribeBig(const Input& input) {
    const Result<uint32_t> count = BigListing::CountMembers(*input.source);
    if (!count) return std::nullopt;
    const uint32_t members = *count;
    return "BIG archive, " + std::to_string(members) + (members == 1 ? " member" : " members");
}

// Eight digits with leading zeros, so 777 reads "0x00000309"; with the prefix and the final zero
// that takes 11 of the 16 bytes.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

}  // namespace

// Walks the whole volume to count files and folders, then builds the text from the label and the
// tracks. An error from the walk or from the extents check takes the place of the text, so totals
// of a damaged volume are not shown.
Result<std::string> DescribeDisc(DiscImage& image) {
    int64_t files = 0, folders = 0;
    std::vector<std::string> warnings;
    // The files checked as unpack checks them: info tells of no bytes unpack would refuse.
    FileExtents extents;
    Status walked = image.Walk("", [&](const std::vector<std::string>& trail, const DiscEntry& entry) {
        // Entries that stand for audio tracks are neither counted nor added to the extents; they
        // are told in the track list instead.
        if (entry.audioTrack != 0) return Status{};
        // The conditional picks one of the two counters itself, not a copy, so the increment lands
        // in the right one.
        ++(entry.IsFolder() ? folders : files);
        return extents.Add(image, trail, entry);
    }, warnings);
    // Printed before the result is checked, so warnings gathered ahead of a failure are not lost.
    for (const std::string& warning : warnings) std::cerr << "warning: " << warning << '\n';
    // Runs only after a full walk, because the comparison needs the extents of all the files; a
    // failed walk keeps its own error.
    if (walked) walked = extents.CheckApart(image);
    if (!walked) return walked.error();
    const uint64_t bytes = extents.Bytes();
    const OperaLabel& label = image.Label();
    std::string text = "3DO disc \"" + ShownEntryName(label.identifier) + "\"";
    if (!label.commentary.empty()) text += " (" + ShownEntryName(label.commentary) + ")";
    text += ", volume id " + Hex(label.volumeId) + ", root id " + Hex(label.root.id) + ", " +
            std::to_string(label.blockCount) + " blocks of " + std::to_string(label.blockSize) + " bytes, " +
            std::to_string(files) + " files in " + std::to_string(folders) + " folders, " + std::to_string(bytes) +
            " bytes; tracks:";
    for (const DiscTrack& track : image.Tracks()) {
        // The first track is known by its address, which works as long as Tracks() gives the same
        // container each time.
        text += (&track == &image.Tracks().front() ? " " : ", ") + std::to_string(track.number);
        if (track.kind == TrackKind::Data) {
            text += " data " + std::to_string(track.sectorCount) + " sectors";
        } else {
            char seconds[32];
            // CD audio plays 75 sectors a second, so 600 sectors read "audio 8.0 s".
            std::snprintf(seconds, sizeof seconds, " audio %.1f s", track.sectorCount / 75.0);
            text += seconds;
        }
    }
    return text;
}

int RunInfo(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (!parsed.error.empty()) return UsageError("info", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.operands.empty()) return UsageError("info", "no input files");

    int status = 0;
    // A failure sets status to 1 and moves on to the next file; nothing sets it back, so one
    // failure decides the exit status.
    for (const std::string& path : parsed.operands) {
        const Result<Input> input = OpenInput(path);
        if (!input) {
            std::cerr << input.error().Message() << '\n';
            status = 1;
            continue;
        }
        if (IsDiscImageName(path)) {
            Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(path);
            Result<std::string> disc = image ? DescribeDisc(**image) : Result<std::string>(std::move(image).error());
            if (disc) {
                std::cout << EscapeName(path) << ": " << *disc << '\n';
                continue;
            }
            // A file named like an image that is no 3DO disc may still be any other file.
            if (disc.error().code != ErrorCode::NotThisKind) {
                // The file was known for a disc but could not be described, so the other readers
                // are not asked.
                std::cerr << disc.error().Message() << '\n';
                status = 1;
                continue;
            }
        }
        std::optional<std::string> description;
        // Refused by the first reader that knew the file for its kind, when none took it.
        Result<FileDescription> described = DescribeFile(input->source);
        if (described) description = described->Text();
        // An archive may also read as a picture or stream; both are told.
        if (const std::optional<std::string> archive = DescribeBig(*input))
            description = description ? *description + "; " + *archive : *archive;
        // No description means DescribeFile failed, so its error can be read here; the order of
        // the two tests matters. NotThisKind falls through to "unknown" and leaves the exit status
        // as it was.
        if (!description && described.error().code != ErrorCode::NotThisKind) {
            std::cerr << std::move(described).error().InFile(input->name).Message() << '\n';
            status = 1;
            continue;
        }
        std::cout << EscapeName(input->name) << ": " << description.value_or("unknown") << '\n';
    }
    return status;
}

}  // namespace tarnwick::cli
