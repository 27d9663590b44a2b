// The window: start state, browsing and display, the log panel.

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include "archive/big_builder.h"
#include "core/picdata.h"
#include "stream/stream_reader.h"
#include "ui/directory_list_box.h"
#include "ui/drive_combo_box.h"
#include "ui/file_list_box.h"
#include "ui/log_memo.h"
#include "ui/picture_panel.h"
#include "ui/save_file_dialog.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

const QString kInitialText = QStringLiteral("Настоятельно рекомендуется прочитать Help :)\n\nВерсия: 0.0.5 от 31.01.2012\n");

std::vector<uint8_t> Fixture(const std::string& name) {
    return ReadAll(std::filesystem::path(TARNWICK_FIXTURES_DIR) / "ui" / name);
}

TEST_F(WindowTest, StartsWithItsLayoutThenListsTheWorkingFolder) {
    dir_.Write("b.img", TinyImag());
    dir_.Write("A.cel", {1, 2, 3});
    form_ = std::make_unique<TForm1>();
    EXPECT_EQ(form_->windowTitle(), "Tarnwick 0.0.5 ");
    EXPECT_FALSE(form_->Button4->isEnabled());
    EXPECT_FALSE(form_->NoDelay->isChecked());
    EXPECT_FALSE(form_->Frame2BMP->isChecked());
    EXPECT_EQ(form_->Memo1->Text(), kInitialText);
    EXPECT_TRUE(form_->Timer1->isActive());
    EXPECT_EQ(form_->Timer1->interval(), 10);
    // White until the file list first fills itself.
    Bitmap& panel = form_->Image1->Picture();
    ASSERT_EQ(panel.Width(), 320);
    ASSERT_EQ(panel.Height(), 240);
    EXPECT_EQ(panel.ScanLine(0)[0], 0x00FFFFFFu);
    EXPECT_EQ(panel.ScanLine(239)[319], 0x00FFFFFFu);

    const struct {
        QWidget* widget;
        QRect place;
    } layout[] = {
        {form_->Image1, {8, 8, 320, 240}},           {form_->Memo1, {8, 264, 422, 289}},
        {form_->FileListBox1, {436, 240, 289, 313}}, {form_->DirectoryListBox1, {436, 32, 289, 201}},
        {form_->DriveComboBox1, {436, 8, 289, 19}},  {form_->Button1, {363, 8, 41, 25}},
        {form_->Button2, {363, 40, 41, 25}},         {form_->Button3, {363, 72, 41, 25}},
        {form_->Button4, {355, 104, 57, 25}},
    };
    for (const auto& item : layout) EXPECT_EQ(item.widget->geometry(), item.place) << item.widget->metaObject()->className();
    // Check boxes keep their place and grow only as far as their captions need.
    for (const auto& [box, place] : {std::pair{form_->NoDelay, QRect(335, 144, 59, 17)},
                                     std::pair{form_->Frame2BMP, QRect(335, 163, 97, 17)}}) {
        EXPECT_EQ(box->geometry().topLeft(), place.topLeft());
        EXPECT_EQ(box->height(), place.height());
        EXPECT_EQ(box->width(), std::max(place.width(), box->sizeHint().width()));
    }

    form_->show();
    EXPECT_EQ(form_->centralWidget()->size(), QSize(733, 564));
    EXPECT_EQ(ListedFiles(), (QStringList{"A.cel", "b.img"}));
    EXPECT_TRUE(form_->Image1->Picture().Empty());
    EXPECT_EQ(form_->windowTitle(), "Tarnwick 0.0.5 ");
    EXPECT_FALSE(form_->windowIcon().isNull());
    EXPECT_EQ(form_->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    EXPECT_EQ(form_->Memo1->font().pointSize(), 8);
    EXPECT_TRUE(QFontMetrics(form_->Memo1->font()).inFontUcs4(U'Ж'));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowTest, MenuHoldsItsItemsInOrder) {
    StartWindow();
    QStringList top;
    for (QAction* action : form_->MainMenu1->actions()) top << action->text();
    EXPECT_EQ(top, (QStringList{"Command", "Options", "Help", "About"}));
    QStringList command;
    for (QAction* action : form_->Command1->actions()) command << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(command, (QStringList{"Convert Current Dir", "Save", "-", "Save Log"}));
    const QString before = form_->Memo1->Text();
    form_->About1->trigger();  // "Options" does nothing
    EXPECT_EQ(form_->Memo1->Text(), before);
}

TEST_F(WindowTest, SelectingAnImagShowsItWithRedAndBlueInBitmapOrder) {
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    frameFileCounter = 7;
    Select("tiny.img");
    EXPECT_EQ(form_->windowTitle(), captionText + QString::fromStdString(Path("tiny.img")));
    EXPECT_EQ(frameFileCounter, 0);
    EXPECT_FALSE(form_->Button4->isEnabled());
    ASSERT_EQ(form_->Image1->Picture().Width(), 2);
    EXPECT_EQ(PanelWords(), (std::vector<uint32_t>{0x00F80000, 0x0000F800, 0x000000F8, 0x00000000}));
    EXPECT_EQ(offscreenBitmap.Width(), 2);
    EXPECT_EQ(offscreenBitmap.Height(), 2);

    // Clicking the selected item again reloads nothing.
    frameFileCounter = 5;
    Select("tiny.img");
    EXPECT_EQ(frameFileCounter, 5);
}

TEST_F(WindowTest, ArchivesEnableExtractAndUnreadableFilesShowNothing) {
    dir_.Write("DATA.BIG", BigArchive({Pattern(10, 1), Pattern(3, 2)}));
    dir_.Write("junk.bin", Pattern(100, 3));
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("DATA.BIG");
    EXPECT_TRUE(form_->Button4->isEnabled());
    EXPECT_TRUE(form_->Image1->Picture().Empty());
    Select("tiny.img");
    EXPECT_FALSE(form_->Button4->isEnabled());
    EXPECT_FALSE(form_->Image1->Picture().Empty());
    Select("junk.bin");
    EXPECT_FALSE(form_->Button4->isEnabled());
    EXPECT_TRUE(form_->Image1->Picture().Empty());
    EXPECT_EQ(form_->ShowResourceFile(QString::fromStdString(Path("junk.bin"))), 1);
    EXPECT_EQ(form_->ShowResourceFile(QString::fromStdString(Path("tiny.img"))), 0);
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowTest, SamplePicturesShowInBitmapOrder) {
    const std::string cel = SamplePath("PoloBalloon.CEL"), movie = SamplePath("Ganymede.cv.Moov.FILM");
    if (cel.empty() || movie.empty()) GTEST_SKIP() << "samples not present";
    std::filesystem::copy_file(cel, dir_.path() / "balloon.cel");
    std::filesystem::copy_file(movie, dir_.path() / "movie");
    StartWindow();

    Select("balloon.cel");
    ASSERT_EQ(form_->Image1->Picture().Width(), 75);
    ASSERT_EQ(form_->Image1->Picture().Height(), 75);
    std::vector<uint32_t> exchanged;
    for (int32_t i = 0; i < 75 * 75; ++i) {
        const uint32_t v = picdata.pixels[i];
        exchanged.push_back((v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu));
    }
    EXPECT_EQ(PanelWords(), exchanged);

    Select("movie");
    ASSERT_TRUE(streamstate.isOpen);
    ASSERT_EQ(form_->Image1->Picture().Width(), 160);
    ASSERT_EQ(form_->Image1->Picture().Height(), 120);
    EXPECT_EQ(PanelWords(), std::vector<uint32_t>(picdata.pixels.get(), picdata.pixels.get() + 160 * 120));
    EXPECT_FALSE(form_->Button4->isEnabled());
}

TEST_F(WindowTest, AFolderChangeEmptiesThePanelAndKeepsTheStream) {
    const std::string movie = SamplePath("Ganymede.cv.Moov.FILM");
    if (movie.empty()) GTEST_SKIP() << "samples not present";
    std::filesystem::copy_file(movie, dir_.path() / "movie");
    std::filesystem::create_directory(dir_.path() / "sub");
    dir_.Write("sub/inner.img", TinyImag());
    StartWindow();
    Select("movie");
    frameFileCounter = 4;

    form_->DirectoryListBox1->SetDirectory(QString::fromStdString(Path("sub")));
    EXPECT_EQ(ListedFiles(), QStringList{"inner.img"});
    EXPECT_EQ(std::filesystem::current_path(), dir_.path() / "sub");
    EXPECT_EQ(form_->windowTitle(), captionText);
    EXPECT_TRUE(form_->Image1->Picture().Empty());
    EXPECT_EQ(frameFileCounter, 0);
    EXPECT_TRUE(streamstate.isOpen);
}

TEST_F(WindowTest, ADriveChangeListsThatDrivesFolderWithNothingSelected) {
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("tiny.img");
    form_->DriveComboBox1Change(form_->DriveComboBox1);
    EXPECT_EQ(form_->DirectoryListBox1->Directory(), QString::fromStdString(dir_.path().string()));
    EXPECT_EQ(ListedFiles(), QStringList{"tiny.img"});
    EXPECT_EQ(form_->FileListBox1->FileName(), "");
    EXPECT_EQ(form_->windowTitle(), captionText);
    EXPECT_TRUE(form_->Image1->Picture().Empty());
}

TEST_F(WindowTest, HelpAndAboutReplaceTheLogAndSaveInTheCodePage) {
    StartWindow();
    const std::string saved = Path("log.txt");
    form_->SaveDialog1->ask = [&] { return QString::fromStdString(saved); };
    const struct {
        QAction* action;
        const char* fixture;
    } cases[] = {
        {nullptr, "initial_log.txt"},
        {form_->Help1, "help_log.txt"},
        {form_->About2, "about_log.txt"},
        {form_->Help1, "help_log.txt"},  // shown once, not twice
    };
    for (const auto& c : cases) {
        if (c.action) c.action->trigger();
        form_->SaveLog1->trigger();
        EXPECT_EQ(ReadAll(saved), Fixture(c.fixture)) << c.fixture;
    }
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowTest, DoubleClickEmptiesTheLogAndTypedTextIsSavedAsTyped) {
    StartWindow();
    const std::string saved = Path("log");  // no extension is added
    form_->SaveDialog1->ask = [&] { return QString::fromStdString(saved); };
    QTest::mouseDClick(form_->Memo1->viewport(), Qt::LeftButton);
    EXPECT_EQ(form_->Memo1->Text(), "");
    form_->SaveLog1->trigger();
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(std::filesystem::file_size(saved), 0u);

    form_->Memo1->AppendLine("line");
    form_->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form_->Memo1, "typed ");
    form_->Memo1->insertPlainText(QStringLiteral("€"));
    form_->SaveLog1->trigger();
    EXPECT_EQ(ReadAll(saved), (std::vector<uint8_t>{'l', 'i', 'n', 'e', '\r', '\n', 't', 'y', 'p', 'e', 'd', ' ', 0x88}));

    // A line appended after unfinished typing starts a line of its own.
    form_->Memo1->AppendLine("next");
    EXPECT_EQ(form_->Memo1->Text(), "line\ntyped €\nnext\n");
}

TEST_F(WindowTest, SaveLogCancelWritesNothingAndAFailureShowsTheErrorBox) {
    StartWindow();
    form_->SaveDialog1->ask = [] { return QString(); };
    form_->SaveLog1->trigger();
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    EXPECT_TRUE(errors_.isEmpty());

    const std::string bad = Path("missing/log.txt");
    form_->SaveDialog1->ask = [&] { return QString::fromStdString(bad); };
    form_->SaveLog1->trigger();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.front().contains(QString::fromStdString(bad))) << errors_.front().toStdString();
    EXPECT_EQ(form_->Memo1->Text(), kInitialText);
    EXPECT_FALSE(std::filesystem::exists(bad));
}

}  // namespace
}  // namespace tarnwick::testing
