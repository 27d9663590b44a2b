// The frame export's report, read without the command line.

#include "service/frame_export.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "stream/stream_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Bytes;
using testing::FilmFrame;
using testing::GreyWord;
using testing::Join;
using testing::TempDir;

// Builds short film streams of 8x4 grey frames, runs ExportFrames on them and checks the report
// together with the calls the writer received. A recording writer stands in for a real one: it
// keeps paths and first pixels and can be told to fail chosen calls, so no picture reaches the
// disk. The good frames of a film differ in grey level, so the recorded pixel tells which frame
// went out under which name.
Bytes Grey(uint8_t level) { return FilmFrame(testing::GreyFrame(8, 4, level)); }

// Keeps each name and the first pixel of its picture; fails the calls listed in `failures`.
struct RecordingWriter {
    std::vector<std::pair<std::string, uint32_t>> calls;
    // Each entry pairs the number of a call, counted from zero, with the error that call returns.
    std::vector<std::pair<std::size_t, ErrorCode>> failures;

    PictureWriter Writer() {
        // The lambda holds this, so the recorder must outlive the writer it hands out.
        return {".pic", [this](const std::string& path, const Picture& picture) -> Status {
                    calls.emplace_back(path, picture.pixels()[0]);
                    // A call is recorded before it can fail, so calls counts attempts: an entry
                    // for call 1 matches when calls has size 2.
                    for (const auto& [call, code] : failures)
                        if (call + 1 == calls.size()) return MakeError(code, "fails").InFile(path);
                    return {};
                },
                {}};
    }
};

TEST(ServiceFrames, ReportsEachFrameWrittenAndEachThatDoesNotDecode) {
    TempDir dir;
    const Bytes broken = FilmFrame({0, 0, 0, 10, 0, 8, 0, 4, 0, 1});  // one strip announced, none there
    const std::string path = dir.Write("clip.str", Join({testing::FilmHeader(8, 4, 3), Grey(10), broken, Grey(30)}));
    RecordingWriter recorder;
    const Result<FrameExportReport> report = ExportFrames(path, "out/clip", recorder.Writer());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->written, 2);
    // The broken frame uses up no number: the frame after it is written as 1, not 2.
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<std::string, uint32_t>>{{"out/clip_fr_0.pic", GreyWord(10)},
                                                                             {"out/clip_fr_1.pic", GreyWord(30)}}));
    ASSERT_EQ(report->errors.size(), 1u);
    EXPECT_EQ(report->errors[0].file, path);
    EXPECT_EQ(report->errors[0].code, ErrorCode::BadData);
    // The broken frame starts right after the header and the first grey frame, so its offset is
    // the sum of their sizes.
    EXPECT_EQ(report->errors[0].cause,
              "the frame at offset " + std::to_string(testing::FilmHeader(8, 4, 3).size() + Grey(10).size()) +
                  " cannot be decoded: the frame data ends before what it announces");
    EXPECT_FALSE(report->stopped);
    EXPECT_FALSE(report->cutShort);
    // An error alone makes the export incomplete, even when the run was neither stopped nor cut
    // short.
    EXPECT_FALSE(report->Complete());
}

TEST(ServiceFrames, AFailedWriteStopsTheRunAndARefusalDoesNot) {
    TempDir dir;
    const std::string path =
        dir.Write("clip.str", Join({testing::FilmHeader(8, 4, 3), Grey(10), Grey(20), Grey(30)}));
    RecordingWriter refusing;
    // Refusing the first picture costs that picture alone: all three are offered and two count as
    // written.
    refusing.failures = {{0, ErrorCode::Refused}};
    Result<FrameExportReport> report = ExportFrames(path, "clip", refusing.Writer());
    ASSERT_TRUE(report);
    EXPECT_EQ(refusing.calls.size(), 3u);
    EXPECT_EQ(report->written, 2);
    EXPECT_FALSE(report->stopped);
    ASSERT_EQ(report->errors.size(), 1u);
    EXPECT_EQ(report->errors[0].code, ErrorCode::Refused);

    RecordingWriter full;
    // The second write fails and ends the run, so the third frame is never offered.
    full.failures = {{1, ErrorCode::WriteFailed}};
    report = ExportFrames(path, "clip", full.Writer());
    ASSERT_TRUE(report);
    EXPECT_EQ(full.calls.size(), 2u);
    EXPECT_EQ(report->written, 1);
    EXPECT_TRUE(report->stopped);
    ASSERT_EQ(report->errors.size(), 1u);
    EXPECT_EQ(report->errors[0].code, ErrorCode::WriteFailed);
}

TEST(ServiceFrames, NeverWritesOverTheInputAndRefusesWhatIsNoStream) {
    TempDir dir;
    // A stream named like its own first frame's file.
    const Bytes film = Join({testing::FilmHeader(8, 4, 1), Grey(10)});
    const std::string path = dir.Write("clip_fr_0.pic", film);
    RecordingWriter recorder;
    // The base clip with _fr_0 and .pic added is the input's own path, so the frame is refused
    // before the writer is called.
    const Result<FrameExportReport> report = ExportFrames(path, (dir.path() / "clip").string(), recorder.Writer());
    ASSERT_TRUE(report);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(report->written, 0);
    ASSERT_EQ(report->errors.size(), 1u);
    EXPECT_EQ(report->errors[0].code, ErrorCode::Refused);
    EXPECT_FALSE(report->stopped);

    const std::string junk = dir.Write("notes.txt", {'h', 'i'});
    const Result<FrameExportReport> none = ExportFrames(junk, junk, recorder.Writer());
    // A file of the wrong kind gives an error in place of a report, unlike trouble with a single
    // frame, which is listed inside the report.
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, ErrorCode::NotThisKind);
    EXPECT_EQ(none.error().Message(), junk + ": no film, animation or slide show in this file");
}

}  // namespace
}  // namespace tarnwick
