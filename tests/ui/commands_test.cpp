// The window's commands: saving pictures, converting a folder, extracting an archive.

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "archive/big_builder.h"
#include "audio/sound_builder.h"
#include "core/png.h"
#include "formats/cel_builder.h"
#include "formats/cel_writer.h"
#include "ui/background_job.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/log_view.h"
#include "ui/picture_panel.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

// The BMP of TinyImag's picture: header, then the bottom row (blue, black), then the top
// row (red, green), each pixel as blue, green, red and a zero fourth byte.
std::vector<uint8_t> TinyImagBmp() {
    return {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,          // file header
            40,  0,   0,  0, 2, 0, 0, 0, 2, 0, 0,  0, 1, 0, 32, 0,   // size, width, height, planes, depth
            0,   0,   0,  0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,   // no compression, image size
            0,   0,   0,  0, 0, 0, 0, 0,                             // colour counts
            0xF8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0, 0, 0xF8, 0, 0};
}

TEST_F(WindowTest, SaveWritesTheShownPictureBesideItsFile) {
    dir_.Write("tiny.img", TinyImag());
    dir_.Write("junk.bin", Pattern(64, 1));
    StartWindow();
    Action("saveAction")->trigger();  // nothing selected
    Select("junk.bin");
    Action("saveAction")->trigger();  // nothing loaded
    EXPECT_EQ(ListedFiles(), (QStringList{"junk.bin", "tiny.img"}));
    EXPECT_FALSE(std::filesystem::exists(Path(".bmp")));
    EXPECT_FALSE(std::filesystem::exists(Path("junk.bin.bmp")));

    Select("tiny.img");
    Action("saveAction")->trigger();
    Action("saveAction")->trigger();  // replaced without a question
    const QString written = QString::fromStdString("Written: " + Path("tiny.img.bmp"));
    EXPECT_EQ(ReadAll(Path("tiny.img.bmp")), TinyImagBmp());
    EXPECT_EQ(Log()->Text().split('\n').mid(3),
              (QStringList{"Cel saved as BMP.", written, "Cel saved as BMP.", written, ""}));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowTest, SaveThatCannotWriteShowsTheErrorBoxAndLogsNothing) {
    dir_.Write("tiny.img", TinyImag());
    std::filesystem::create_directory(dir_.path() / "tiny.img.bmp");
    StartWindow();
    Select("tiny.img");
    const QString before = Log()->Text();
    Action("saveAction")->trigger();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.front().contains("tiny.img.bmp"));
    EXPECT_EQ(Log()->Text(), before);
}

TEST_F(WindowTest, ExportAsPngWritesTheShownPictureWithItsTransparency) {
    // 2 x 1 packed cel: red, then a pixel left undrawn.
    Picture picture = Picture::Allocate(2, 1, PixelOrder::RedLow).value();
    picture.pixels()[0] = 0x000000F8;
    picture.pixels()[1] = 0xFF000000;
    dir_.Write("dot.cel", EncodeCel(picture, CelForm{16, true, true, false, false}).value());
    StartWindow();
    Select("dot.cel");
    Action("exportPngAction")->trigger();
    const std::vector<uint8_t> png = ReadAll(Path("dot.cel.png"));
    const Result<Picture> back = DecodePng(png.data(), png.size(), 4);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels()[0], 0x000000F8u);
    EXPECT_EQ(back->pixels()[1], 0xFF000000u);  // alpha 0
    EXPECT_TRUE(Log()->Text().endsWith("Picture exported as PNG.\nWritten: " + QString::fromStdString(Path("dot.cel.png")) + "\n"));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowTest, ConvertWritesABmpForEveryFileThatLoadsInListOrder) {
    dir_.Write("b.img", TinyImag());
    dir_.Write("A.img", TinyImag());
    dir_.Write("junk", Pattern(40, 2));
    dir_.Write("c.img", TinyImag());
    StartWindow();
    Select("junk");
    Log()->clear();
    for (int pass = 0; pass < 2; ++pass) Action("convertFolderAction")->trigger();
    WaitForJobs();
    const QString lines = "A.img - Cel saved as BMP.\nb.img - Cel saved as BMP.\nc.img - Cel saved as BMP.\n"
                          "Convert Current Dir: 3 written, 1 not a picture\n";
    EXPECT_EQ(Log()->Text(), lines + lines);
    for (const char* name : {"A.img.bmp", "b.img.bmp", "c.img.bmp"}) EXPECT_EQ(ReadAll(Path(name)), TinyImagBmp()) << name;
    EXPECT_FALSE(std::filesystem::exists(Path("junk.bmp")));
    EXPECT_FALSE(std::filesystem::exists(Path("junk.bin.bmp")));
    // The pass leaves the selection, the caption and the list as they were, and shows the
    // selected file again.
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("junk")));
    EXPECT_EQ(window_->windowTitle(), CaptionText() + QString::fromStdString(Path("junk")));
    QTRY_COMPARE(ListedFiles().size(), 7);  // the new files show up by themselves
    EXPECT_TRUE(Panel()->Picture().Empty());
    EXPECT_EQ(StatusText(), "not a 3DO resource");
    EXPECT_TRUE(errors_.isEmpty());
}

// The conversion runs off the window's thread: the window shows other files meanwhile, and
// Cancel stops it between files, so every BMP there is whole and the summary counts them.
TEST_F(WindowTest, ConvertRunsInTheBackgroundAndCancelLeavesOnlyWholeFiles) {
    constexpr int kFiles = 1500;
    const std::vector<uint8_t> imag = TinyImag();
    for (int i = 0; i < kFiles; ++i) dir_.Write(QString::asprintf("p%04d.img", i).toStdString(), imag);
    StartWindow();
    Log()->clear();
    Action("convertFolderAction")->trigger();
    ASSERT_TRUE(Find<BackgroundJob>("backgroundJob")->Running());
    EXPECT_TRUE(Find<QProgressBar>("jobProgress")->isVisible());
    Select("p1234.img");
    EXPECT_TRUE(StatusText().startsWith("IMAG")) << StatusText().toStdString();
    Click("jobCancelButton");
    WaitForJobs();
    EXPECT_FALSE(Find<QProgressBar>("jobProgress")->isVisible());

    int whole = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".img")) continue;
        ASSERT_TRUE(name.ends_with(".img.bmp")) << name;  // no temporary file is left
        EXPECT_EQ(ReadAll(entry.path()), TinyImagBmp()) << name;
        ++whole;
    }
    EXPECT_LT(whole, kFiles);
    const QStringList lines = Log()->Text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), whole + 1);
    EXPECT_EQ(lines.back(), QString("Convert Current Dir: %1 written, 0 not a picture, cancelled").arg(whole));
    EXPECT_TRUE(errors_.isEmpty());
}

// A file that a reader knows but refuses is counted with its reason, apart from files that
// are no picture at all.
TEST_F(WindowTest, ConvertCountsADamagedCelWithItsReason) {
    std::vector<uint8_t> cut = RedBlueCel();
    cut.resize(40);  // the control block cut off
    dir_.Write("cut.cel", cut);
    dir_.Write("junk", Pattern(40, 2));
    dir_.Write("a.img", TinyImag());
    StartWindow();
    Log()->clear();
    Action("convertFolderAction")->trigger();
    WaitForJobs();
    const QStringList lines = Log()->Text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << Log()->Text().toStdString();
    EXPECT_EQ(lines[0], "a.img - Cel saved as BMP.");
    EXPECT_TRUE(lines[1].startsWith("Convert Current Dir: 1 written, 1 not a picture, 1 damaged: cut.cel: "))
        << lines[1].toStdString();
    EXPECT_FALSE(std::filesystem::exists(Path("cut.cel.bmp")));
}

// Two different pictures, and a sound last, so that the pass ends on files other than the selected one.
TEST_F(WindowTest, AfterConvertSaveWritesTheSelectedFilesOwnPicture) {
    dir_.Write("a.img", TinyImag());
    dir_.Write("m.cel", RedBlueCel());
    dir_.Write("z.aiff", AiffFile("AIFF", {CommChunk(1, 4, 16, Extended(8000)), SsndChunk(Bytes(8, 0x10))}));
    StartWindow();
    for (const char* selected : {"a.img", "m.cel", "z.aiff"}) {
        SCOPED_TRACE(selected);
        const std::string bmp = Path(std::string(selected) + ".bmp");
        Select(selected);
        Action("saveAction")->trigger();
        const std::vector<uint8_t> own = ReadAll(bmp);
        ASSERT_FALSE(own.empty());
        Action("convertFolderAction")->trigger();
        WaitForJobs();
        std::filesystem::remove(bmp);
        Action("saveAction")->trigger();
        EXPECT_EQ(ReadAll(bmp), own);
        EXPECT_TRUE(StatusText().startsWith(selected[0] == 'a' ? "IMAG" : selected[0] == 'm' ? "CEL" : "AIFF"))
            << StatusText().toStdString();
    }
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowTest, ConvertGoesOnPastABmpThatCannotBeWrittenAndSaysWhy) {
    for (const char* name : {"a.img", "b.img", "c.img"}) dir_.Write(name, TinyImag());
    std::filesystem::create_directory(dir_.path() / "b.img.bmp");
    StartWindow();
    Log()->clear();
    Action("convertFolderAction")->trigger();
    WaitForJobs();
    EXPECT_TRUE(errors_.isEmpty());
    const QStringList lines = Log()->Text().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "a.img - Cel saved as BMP.");
    EXPECT_EQ(lines[1], "c.img - Cel saved as BMP.");
    EXPECT_TRUE(lines[2].startsWith("Convert Current Dir: 2 written, 0 not a picture, 1 not written: ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains("b.img.bmp")) << lines[2].toStdString();
    EXPECT_TRUE(std::filesystem::exists(Path("a.img.bmp")));
    EXPECT_TRUE(std::filesystem::exists(Path("c.img.bmp")));
}

// A target that is the shown file under another name (a hard link) is refused as the command
// line refuses it; Convert Current Dir goes on with the other files.
TEST_F(WindowTest, SaveAndConvertNeverWriteOverTheFileTheyRead) {
    const std::vector<uint8_t> imag = TinyImag();
    for (const char* name : {"a.img", "b.img"}) dir_.Write(name, imag);
    std::filesystem::create_hard_link(Path("b.img"), Path("b.img.bmp"));
    const QString refusal = QString::fromStdString("Cannot create file \"" + Path("b.img.bmp") +
                                                   "\". not written: it is one of the input files");
    StartWindow();
    Select("b.img");
    const QString before = Log()->Text();
    Action("saveAction")->trigger();
    EXPECT_EQ(errors_, QStringList{refusal});
    EXPECT_EQ(Log()->Text(), before);
    EXPECT_EQ(ReadAll(Path("b.img")), imag);

    errors_.clear();
    Log()->clear();
    Action("convertFolderAction")->trigger();
    WaitForJobs();
    EXPECT_TRUE(errors_.isEmpty());
    // The link itself holds a picture, so it is converted like any other file.
    EXPECT_EQ(Log()->Text(), "a.img - Cel saved as BMP.\nb.img.bmp - Cel saved as BMP.\n"
                             "Convert Current Dir: 2 written, 0 not a picture, 1 not written: " + refusal + "\n");
    EXPECT_EQ(ReadAll(Path("b.img")), imag);
    EXPECT_EQ(ReadAll(Path("a.img.bmp")), TinyImagBmp());
}

TEST_F(WindowTest, ExtractWritesTheArchiveBesideItAndRefreshesTheFolders) {
    const std::vector<uint8_t> first = Pattern(2049, 1), second = Pattern(0, 2);
    dir_.Write("DATA.BIG", BigArchive({first, second}));
    StartWindow();
    Select("DATA.BIG");
    ASSERT_TRUE(Find<QPushButton>("extractButton")->isEnabled());
    for (int press = 0; press < 2; ++press) {
        Find<QPushButton>("extractButton")->click();
        WaitForJobs();
    }

    const auto folder = dir_.path() / "ext_DATA.BIG";
    EXPECT_EQ(ReadAll(folder / "DATA.BIG.bigh").size(), 2u * 12 + 16);
    EXPECT_EQ(ReadAll(folder / "0.big"), first);
    EXPECT_EQ(ReadAll(folder / "1.big"), second);
    // The archive stays selected, and the log tells what was written where.
    EXPECT_TRUE(Find<QPushButton>("extractButton")->isEnabled());
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("DATA.BIG")));
    EXPECT_EQ(StatusText(), "BIG archive · 2 members · 2.0 kB");
    const QString told = "Extracted 3 files, 2.0 kB, into " + QString::fromStdString(folder.string());
    EXPECT_EQ(Log()->Text().count(told), 2) << Log()->Text().toStdString();
    QStringList folders;
    for (int i = 0; i < Folders()->count(); ++i)
        folders << Folders()->item(i)->data(Qt::UserRole).toString();
    EXPECT_TRUE(folders.contains(QString::fromStdString(folder.string())));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowTest, ExtractStopsAtTheFirstEntryItCannotWriteAndNamesItsCause) {
    dir_.Write("DATA.BIG", BigArchive({Pattern(5, 1), Pattern(6, 2)}));
    std::filesystem::create_directories(dir_.path() / "ext_DATA.BIG" / "0.big");
    StartWindow();
    Select("DATA.BIG");
    Find<QPushButton>("extractButton")->click();
    WaitForJobs();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.front().contains("0.big: Is a directory")) << errors_.front().toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "ext_DATA.BIG" / "1.big"));
}

}  // namespace
}  // namespace tarnwick::testing
