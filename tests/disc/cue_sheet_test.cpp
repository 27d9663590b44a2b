// Cue sheets: the layouts real ones use, and the sheets that must be refused.

#include <gtest/gtest.h>

#include "disc/cue_sheet.h"
#include "disc/image_file.h"
#include "disc/opera_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// Parses cue sheet text and opens disc images that are written to a temporary folder, checking the
// layout that results or the error code and message. The parser cases need no files, since they
// look only at names, modes, track numbers and positions. The other cases write a bin first and
// then a sheet naming it, because opening compares the tracks with the file's real length. Sector
// contents come last: an image may open well and still refuse a later read.
TEST(CueSheet, ReadsFilesTracksIndexesAndPregaps) {
    const Result<CueSheet> sheet = ParseCueSheet(
        "\xEF\xBB\xBFREM made by hand\nCATALOG 0000000000000\nFILE \"Game (Track 1).bin\" BINARY\n"
        "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 audio\n    PREGAP 00:02:00\n"
        "    INDEX 01 01:02:03\nfile Two.bin binary\n  TRACK 03 AUDIO\n    FLAGS DCP\n    INDEX 00 00:00:00\n"
        "    INDEX 01 00:01:74\n");
    ASSERT_TRUE(sheet.ok()) << sheet.error().Message();
    ASSERT_EQ(sheet->files.size(), 2u);
    EXPECT_EQ(sheet->files[0].name, "Game (Track 1).bin");
    ASSERT_EQ(sheet->files[0].tracks.size(), 2u);
    EXPECT_EQ(sheet->files[0].tracks[1].mode, CueTrackMode::Audio);
    // Times are minutes, seconds and frames at 75 frames a second, so PREGAP 00:02:00 gives 2 * 75
    // = 150.
    EXPECT_EQ(sheet->files[0].tracks[1].pregap, 150);
    EXPECT_EQ(sheet->files[0].tracks[1].index1, (62 * 75) + 3);
    // Track numbers run on across FILE lines: the second file's first track is 3, not 1.
    EXPECT_EQ(sheet->files[1].tracks[0].number, 3);
    EXPECT_EQ(sheet->files[1].tracks[0].index0, 0);
    // 00:01:74 is 75 + 74 = 149. Frame 74 is the last in a second; the table below has 00:00:75
    // refused.
    EXPECT_EQ(sheet->files[1].tracks[0].index1, 149);
}

TEST(CueSheet, RefusesWhatItCannotLayOut) {
    // The code tells the reasons apart. Refused is for names that could lead out of the sheet's
    // folder, Unsupported for a file type or track mode that is not read, and BadData for sheets
    // that contradict themselves or break the syntax: a track without INDEX 01, numbers or
    // positions that run backwards, 60 seconds, an unclosed quote, an unknown command, or no file
    // or track at all.
    const struct {
        const char* text;
        ErrorCode code;
    } kRows[] = {
        {"FILE \"../up.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", ErrorCode::Refused},
        {"FILE \"/etc/passwd\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", ErrorCode::Refused},
        {"FILE \"sub\\x.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", ErrorCode::Refused},
        {"FILE \"..\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", ErrorCode::Refused},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", ErrorCode::Unsupported},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", ErrorCode::Unsupported},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\n", ErrorCode::BadData},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n", ErrorCode::BadData},
        {"FILE a.bin BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:03:00\n", ErrorCode::BadData},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:03:00\n", ErrorCode::BadData},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n", ErrorCode::BadData},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:75\n", ErrorCode::BadData},
        {"FILE \"a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", ErrorCode::BadData},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nEXEC rm\n", ErrorCode::BadData},
        {"REM nothing\n", ErrorCode::BadData},
        {"TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", ErrorCode::BadData},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.text);
        const Result<CueSheet> sheet = ParseCueSheet(row.text);
        ASSERT_FALSE(sheet.ok());
        EXPECT_EQ(sheet.error().code, row.code) << sheet.error().Message();
    }
    // One byte over the limit and nothing but spaces, so the size must be what is reported; a
    // sheet that is merely without tracks gives BadData.
    EXPECT_EQ(ParseCueSheet(std::string(kCueSheetLimit + 1, ' ')).error().code, ErrorCode::TooLarge);
}

TEST(CueSheet, TracksMustFitTheFilesTheyName) {
    testing::TempDir dir;
    dir.Write("d.bin", testing::RawSectors(std::vector<uint8_t>(10 * 2048)));
    // The sheet is written beside d.bin, so its FILE line can name the bin without a folder. Each
    // call writes d.cue anew.
    const auto cue = [&](const std::string& text) {
        return OpenDiscImage(dir.Write("d.cue", std::vector<uint8_t>(text.begin(), text.end())));
    };
    // Track 2 would start after the file ends.
    Result<OpenedImage> opened = cue("FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:20\n");
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().Message().find("shorter than the cue sheet says"), std::string::npos) << opened.error().Message();
    opened = cue("FILE missing.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, ErrorCode::CannotOpen);
    // Frame 6 splits the ten sectors: track 1 gets 0 to 5 and track 2 the remaining four.
    opened = cue("FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:06\n");
    ASSERT_TRUE(opened.ok()) << opened.error().Message();
    ASSERT_EQ(opened->sectors->Tracks().size(), 2u);
    EXPECT_EQ(opened->sectors->Tracks()[0].sectorCount, 6u);
    EXPECT_EQ(opened->sectors->Tracks()[1].sectorCount, 4u);
    // The data track's sectors are checked as they are read: track 1 reads only its own.
    std::vector<uint8_t> out(2048 * 7);
    EXPECT_TRUE(opened->sectors->ReadDataSectors(0, 6, out.data()).ok());
    // Sectors 5 and 6 are asked for, and 6 belongs to track 2. The file does hold a well-formed
    // Mode 1 sector there, so only the track's own length can make this fail.
    EXPECT_FALSE(opened->sectors->ReadDataSectors(5, 2, out.data()).ok());
}

TEST(RawImage, TheDataTrackEndsWhereItsSectorsStopAndBrokenSectorsAreRefusedWhenRead) {
    testing::TempDir dir;
    // A bare image: the data track ends where the sectors stop carrying running addresses.
    std::vector<uint8_t> bin = testing::RawSectors(std::vector<uint8_t>(5 * 2048, 7));
    const std::vector<uint8_t> audio = testing::AudioSectors(3, 5);
    bin.insert(bin.end(), audio.begin(), audio.end());
    Result<OpenedImage> opened = OpenDiscImage(dir.Write("r.bin", bin));
    ASSERT_TRUE(opened.ok()) << opened.error().Message();
    ASSERT_EQ(opened->sectors->Tracks().size(), 2u);
    EXPECT_EQ(opened->sectors->Tracks()[0].sectorCount, 5u);
    EXPECT_EQ(opened->sectors->Tracks()[1].kind, TrackKind::Audio);
    EXPECT_EQ(opened->sectors->Tracks()[1].sectorCount, 3u);
    // Through a cue sheet every sector is data; a broken one is refused when read.
    std::vector<uint8_t> raw = testing::RawSectors(std::vector<uint8_t>(8 * 2048, 7));
    // Clears the second byte of sector 3, part of the sync pattern that opens a Mode 1 sector. The
    // user data is left as it was.
    raw[3 * 2352 + 1] = 0;
    dir.Write("s.bin", raw);
    const std::string text = "FILE s.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    opened = OpenDiscImage(dir.Write("s.cue", std::vector<uint8_t>(text.begin(), text.end())));
    ASSERT_TRUE(opened.ok()) << opened.error().Message();
    std::vector<uint8_t> out(4 * 2048);
    // The read covers sectors 1 to 4. The message must number the broken sector within the track,
    // 3, and not by its place in the request, 2.
    const Status read = opened->sectors->ReadDataSectors(1, 4, out.data());
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().Message().find("sector 3 of the data track is not a Mode 1 sector"), std::string::npos)
        << read.error().Message();
}

}  // namespace
}  // namespace tarnwick
