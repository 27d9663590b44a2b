// An AIFF's sustain loop, from its MARK and INST chunks, as a reader finds it and as the
// FLAC file written from it keeps it, read back through libFLAC's metadata interface.

#include <FLAC/metadata.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio/aiff.h"
#include "audio/flac_writer.h"
#include "audio/sound_builder.h"
#include "stream/stream_builder.h"
#include "support/ffmpeg_tools.h"
#include "support/shell_quote.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::AiffFile;
using testing::Bytes;
using testing::CommChunk;
using testing::Extended;
using testing::InstChunk;
using testing::MarkChunk;
using testing::SsndChunk;

// 100 mono 16-bit frames and the chunks given after them.
Bytes Looped(const Bytes& mark, const Bytes& inst) {
    // One channel at 16 bits makes 2 bytes a frame, so 100 frames need the 200 bytes of sound
    // data.
    return AiffFile("AIFF", {CommChunk(1, 100, 16, Extended(22050)), SsndChunk(Bytes(200, 1)), mark, inst});
}

// A loop that does not hold is dropped without refusing the file, so every case expects a readable
// sound with all its 100 frames.
TEST(AiffLoop, TheSustainLoopsMarkersOrNoneWhenTheyDoNotHold) {
    const Bytes marks = MarkChunk({{1, 10, "beg loop"}, {2, 90, "end"}});
    // InstChunk takes the loop mode, then the IDs of the begin and end markers. Modes 1 and 2 both
    // give a loop, mode 0 gives none. Markers are found by ID, not by place: in inst_before_mark
    // the loop runs from marker 2 at frame 0 to marker 1 at frame 100. An end equal to the frame
    // count is accepted, 101 is not, and a begin behind its end (90 to 10) gives no loop.
    const struct {
        const char* name;
        Bytes file;
        std::optional<std::pair<int64_t, int64_t>> loop;
    } cases[] = {
        {"forward", Looped(marks, InstChunk(1, 1, 2)), std::pair<int64_t, int64_t>{10, 90}},
        {"ping_pong", Looped(marks, InstChunk(2, 1, 2)), std::pair<int64_t, int64_t>{10, 90}},
        {"inst_before_mark", AiffFile("AIFF", {InstChunk(1, 2, 1), MarkChunk({{2, 0, ""}, {1, 100, "x"}}),
                                               CommChunk(1, 100, 16, Extended(22050)), SsndChunk(Bytes(200, 1))}),
         std::pair<int64_t, int64_t>{0, 100}},
        {"no_loop_mode", Looped(marks, InstChunk(0, 1, 2)), std::nullopt},
        {"no_inst", Looped(marks, {}), std::nullopt},
        {"no_mark", Looped({}, InstChunk(1, 1, 2)), std::nullopt},
        {"unknown_marker", Looped(marks, InstChunk(1, 1, 3)), std::nullopt},
        {"backwards", Looped(marks, InstChunk(1, 2, 1)), std::nullopt},
        {"past_the_frames", Looped(MarkChunk({{1, 10, ""}, {2, 101, ""}}), InstChunk(1, 1, 2)), std::nullopt},
        {"inst_cut_short", Looped(marks, testing::AiffChunk("INST", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 1})), std::nullopt},
        // A count over what the chunk holds: the whole markers are read, nothing past them.
        {"count_past_the_chunk", Looped(MarkChunk({{1, 10, ""}, {2, 90, ""}}, 60000), InstChunk(1, 1, 2)),
         std::pair<int64_t, int64_t>{10, 90}},
        {"marker_cut_short", Looped(testing::AiffChunk("MARK", Bytes{0, 2, 0, 1, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0}),
                                    InstChunk(1, 1, 2)),
         std::nullopt},
        // A name that claims more than the chunk holds ends the markers there.
        {"name_past_the_chunk", Looped(testing::AiffChunk("MARK", Bytes{0, 2, 0, 1, 0, 0, 0, 10, 0xFF, 'a'}),
                                       InstChunk(1, 1, 2)),
         std::nullopt},
    };
    for (const auto& c : cases) {
        Result<Sound> sound = ReadAiff(c.file.data(), c.file.size());
        ASSERT_TRUE(sound) << c.name << ": " << sound.error().Message();
        EXPECT_EQ(sound->Frames(), 100) << c.name;
        EXPECT_EQ(sound->loop.has_value(), c.loop.has_value()) << c.name;
        // A mismatch was reported by the check above; this guard keeps the test from reading a
        // loop that one side does not have.
        if (sound->loop && c.loop) {
            EXPECT_EQ(sound->loop->start, c.loop->first) << c.name;
            EXPECT_EQ(sound->loop->end, c.loop->second) << c.name;
        }
    }
}

// The Vorbis comments of a FLAC file, by name.
std::map<std::string, std::string> FlacComments(const std::string& path) {
    // Stays empty when the tags can't be read, so a caller can't tell that from a file without
    // comments.
    std::map<std::string, std::string> comments;
    FLAC__StreamMetadata* tags = nullptr;
    if (!FLAC__metadata_get_tags(path.c_str(), &tags)) return comments;
    for (FLAC__uint32 i = 0; i < tags->data.vorbis_comment.num_comments; ++i) {
        const FLAC__StreamMetadata_VorbisComment_Entry& entry = tags->data.vorbis_comment.comments[i];
        // The entry carries its own length, so the text is built from that and not from a
        // terminating zero.
        const std::string text(reinterpret_cast<const char*>(entry.entry), entry.length);
        const std::size_t equals = text.find('=');
        // Splits at the first equals sign, so a value may hold more of them: "LOOPSTART=10" splits
        // at index 9 into "LOOPSTART" and "10". An entry without one is skipped, and a repeated
        // name keeps its last value.
        if (equals != std::string::npos) comments[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // libFLAC allocated the block for the caller, who has to free it.
    FLAC__metadata_object_delete(tags);
    return comments;
}

// The tags FFmpeg finds in the file, as "TAG:NAME=value" lines.
std::string FfprobeTags(const std::string& path) {
    std::string out;
    // The nw=1 option leaves out the section header and footer, so the output is just the tag
    // lines. The path is quoted because popen hands the command to a shell.
    const std::string command = "ffprobe -v error -show_entries format_tags -of default=nw=1 " + testing::ShellQuote(path);
    // pclose runs on every way out once the pipe is open; a unique_ptr does not call its deleter
    // on null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    char buffer[256];
    // Appends just the bytes read, as the last read may fill only part of the buffer; a read of 0
    // ends the loop.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, got);
    return out;
}

TEST(AiffLoop, TheFlacFileKeepsItAsLoopStartAndLoopEnd) {
    testing::TempDir dir;
    const Bytes looped = Looped(MarkChunk({{1, 10, "beg loop"}, {2, 90, "end loop"}}), InstChunk(1, 1, 2));
    const Bytes plain = Looped({}, {});
    // The files are told apart by address: the one that is &looped must have both tags, the other
    // neither.
    for (const Bytes* file : {&looped, &plain}) {
        Result<Sound> sound = ReadAiff(file->data(), file->size());
        ASSERT_TRUE(sound);
        const std::string flac = (dir.path() / (file == &looped ? "looped.flac" : "plain.flac")).string();
        ASSERT_TRUE(WriteFlac(flac, *sound, Naming::ByUser));
        const std::map<std::string, std::string> comments = FlacComments(flac);
        if (file == &looped) {
            // at() throws if the tag is missing, which gtest reports as a failure.
            EXPECT_EQ(comments.at("LOOPSTART"), "10");
            EXPECT_EQ(comments.at("LOOPEND"), "90");
            if (testing::HaveFfmpeg()) {
                // The whole output is compared, so an extra tag or a different order fails too.
                EXPECT_EQ(FfprobeTags(flac), "TAG:LOOPSTART=10\nTAG:LOOPEND=90\n");
            }
        } else {
            // Counts are 0 or 1 in a map, so a sum of 0 means that both tags are absent.
            EXPECT_EQ(comments.count("LOOPSTART") + comments.count("LOOPEND"), 0u);
        }
        FLAC__StreamMetadata info;
        ASSERT_TRUE(FLAC__metadata_get_streaminfo(flac.c_str(), &info));
        EXPECT_EQ(info.data.stream_info.sample_rate, 22050u);
        // All 100 frames are written, not just the 80 between the loop points.
        EXPECT_EQ(info.data.stream_info.total_samples, 100u);
    }
}

}  // namespace
}  // namespace tarnwick
