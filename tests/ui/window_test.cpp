// The window: start state, browsing and display, the log panel.

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMap>
#include <QMenuBar>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include "archive/big_builder.h"
#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/log_view.h"
#include "ui/picture_panel.h"
#include "ui/save_file_dialog.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

// Checks the window from its first state on: layout before and after showing, menus and shortcuts,
// selecting pictures, archives and odd file names, changes of folder, and the log with its saving.
// Selecting a file drives the chain under test, in which the picture is loaded into the panel, the
// title takes the path and the extract button follows the file's kind. Expected pixels are
// compared as bitmap words and saved logs as bytes. This constant is the log's text in a fresh
// window; two tests share it, the second to show that a failed save leaves the log alone.
const QString kInitialText = QStringLiteral("Настоятельно рекомендуется прочитать Help :)\n\nВерсия: 0.0.5 от 31.01.2012\n");

// Reference files are read as raw bytes from a folder set at build time, so line ends and encoding
// take part in the comparison.
std::vector<uint8_t> Fixture(const std::string& name) {
    return ReadAll(std::filesystem::path(TARNWICK_FIXTURES_DIR) / "ui" / name);
}

// The window is looked at twice: after construction, when nothing has been listed, and after
// showing, which fills the file list and empties the panel.
TEST_F(WindowTest, StartsWithItsLayoutThenListsTheWorkingFolder) {
    dir_.Write("b.img", TinyImag());
    dir_.Write("A.cel", {1, 2, 3});
    window_ = std::make_unique<MainWindow>();
    // Ends in a space because the selected file's path is appended straight to it.
    EXPECT_EQ(window_->windowTitle(), "Tarnwick 0.0.5 ");
    EXPECT_FALSE(Find<QPushButton>("extractButton")->isEnabled());
    EXPECT_FALSE(Check("noDelayCheck")->isChecked());
    EXPECT_FALSE(Check("framesToBmpCheck")->isChecked());
    EXPECT_EQ(Log()->Text(), kInitialText);
    // The playback timer rests until something plays.
    EXPECT_FALSE(Find<QTimer>("playbackTimer")->isActive());
    // In milliseconds; this is the tick in which film durations are counted.
    EXPECT_EQ(Find<QTimer>("playbackTimer")->interval(), 10);
    // White until the file list first fills itself.
    Bitmap& panel = Panel()->Picture();
    ASSERT_EQ(panel.Width(), 320);
    ASSERT_EQ(panel.Height(), 240);
    // The first and last pixels stand for the whole area and also show that the bitmap really
    // reaches 320 x 240.
    EXPECT_EQ(panel.ScanLine(0)[0], 0x00FFFFFFu);
    EXPECT_EQ(panel.ScanLine(239)[319], 0x00FFFFFFu);

    // Positions inside the 733 x 564 client area. The right column ends at 436 + 289 = 725, which
    // leaves the same margin of 8 as on the left.
    const struct {
        QWidget* widget;
        QRect place;
    } layout[] = {
        {Panel(), {8, 8, 320, 240}},           {Log(), {8, 264, 422, 289}},
        {Files(), {436, 240, 289, 313}}, {Folders(), {436, 32, 289, 201}},
        {Find<DriveSelector>("driveSelector"), {436, 8, 289, 19}},  {Find<QPushButton>("stepButton"), {363, 8, 41, 25}},
        {Find<QPushButton>("playButton"), {363, 40, 41, 25}},         {Find<QPushButton>("stopButton"), {363, 72, 41, 25}},
        {Find<QPushButton>("extractButton"), {355, 104, 57, 25}},
    };
    for (const auto& item : layout) EXPECT_EQ(item.widget->geometry(), item.place) << item.widget->metaObject()->className();
    // Check boxes keep their place and grow only as far as their captions need.
    for (const auto& [box, place] : {std::pair{Check("noDelayCheck"), QRect(335, 144, 59, 17)},
                                     std::pair{Check("framesToBmpCheck"), QRect(335, 163, 97, 17)}}) {
        EXPECT_EQ(box->geometry().topLeft(), place.topLeft());
        EXPECT_EQ(box->height(), place.height());
        EXPECT_EQ(box->width(), std::max(place.width(), box->sizeHint().width()));
    }

    window_->show();
    EXPECT_EQ(window_->centralWidget()->size(), QSize(733, 564));
    EXPECT_EQ(ListedFiles(), (QStringList{"A.cel", "b.img"}));
    // Listing selects nothing, so the white start picture gives way to an empty one.
    EXPECT_TRUE(Panel()->Picture().Empty());
    EXPECT_EQ(window_->windowTitle(), "Tarnwick 0.0.5 ");
    EXPECT_FALSE(window_->windowIcon().isNull());
    EXPECT_EQ(window_->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    EXPECT_EQ(Log()->font().pointSize(), 8);
    // The opening text is Cyrillic, so the chosen font must have those glyphs itself and not
    // borrow them from another font.
    EXPECT_TRUE(QFontMetrics(Log()->font()).inFontUcs4(U'Ж'));
    EXPECT_TRUE(errors_.isEmpty());
}

// Compares whole lists, so an added, missing or moved entry fails as surely as a renamed one.
// Separators are written as "-" to pin their places too.
TEST_F(WindowTest, MenuHoldsItsItemsInOrder) {
    StartWindow();
    QStringList top;
    for (QAction* action : window_->menuBar()->actions()) top << action->text();
    EXPECT_EQ(top, (QStringList{"File", "Edit", "Command", "View", "Playback", "Options", "Help", "About"}));
    QStringList command;
    for (QAction* action : Menu("commandMenu")->actions()) command << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(command, (QStringList{"Convert Current Dir", "Save", "Export as PNG", "-", "Save Log"}));
    QStringList help;
    for (QAction* action : Menu("helpMenu")->actions()) help << action->text();
    EXPECT_EQ(help, (QStringList{"Help", "Keyboard Shortcuts"}));
    const QString before = Log()->Text();
    Menu("optionsMenu")->menuAction()->trigger();  // the entry itself does nothing; its menu holds the choices
    EXPECT_EQ(Log()->Text(), before);
}

// The window opens again at the size and place it was left at.
TEST_F(WindowTest, TheWindowComesBackWhereItWasLeft) {
    StartWindow();
    window_->setGeometry(QRect(40, 60, 1000, 800));
    QCoreApplication::processEvents();
    // Read back instead of using the requested rectangle, since the window system may adjust it.
    const QRect left = window_->geometry();
    // Destroying the window must be enough to store its geometry; the next one reads it back
    // within the same settings.
    window_.reset();
    StartWindow();
    EXPECT_EQ(window_->geometry(), left);
    // Guards against a false match: had the request been ignored, both windows could agree on the
    // default width.
    EXPECT_EQ(window_->centralWidget()->size().width(), 1000);
}

// No key does two things, and Help → Keyboard Shortcuts lists every key of every entry.
TEST_F(WindowTest, EveryKeyIsListedAndNoneIsTakenTwice) {
    StartWindow();
    QMap<QString, QString> owners;
    QStringList expected;
    // Walks all actions below the window rather than the menus, so a shortcut outside any menu is
    // held to the same rule.
    for (QAction* action : window_->findChildren<QAction*>()) {
        QStringList keys;
        // An action may have several keys, and each must be free. The map remembers which entry
        // took a key so that a clash names both.
        for (const QKeySequence& key : action->shortcuts()) {
            const QString text = key.toString(QKeySequence::NativeText);
            EXPECT_FALSE(owners.contains(text)) << text.toStdString() << ": " << owners[text].toStdString() << " and "
                                                << action->text().toStdString();
            owners[text] = action->text();
            keys << text;
        }
        // The form of a line in the table: keys joined by commas, a tab, then the entry's text.
        // Entries without keys are left out.
        if (!keys.isEmpty()) expected << keys.join(", ") + '\t' + action->text();
    }
    // Without a lower bound the checks below would pass on an empty list.
    EXPECT_GT(expected.size(), 20);
    Action("keyTableAction")->trigger();
    const QStringList lines = Log()->Text().split('\n');
    for (const QString& line : expected) EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    // These keys are handled by the widgets themselves and belong to no action, so they are looked
    // up by the start of the line; the tab makes the whole key column match.
    for (const char* key : {"Up, Down", "Home, End", "Enter", "Ctrl+C"})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(QString(key) + '\t'); }))
            << key;
}

// Follows one pixel through: red is 0x7C00 in the file, its 5-bit 31 becomes 31 << 3 = 0xF8, and
// the panel holds 0x00F80000. Exchanged channels would put it in the low byte and swap the red and
// blue words.
TEST_F(WindowTest, SelectingAnImagShowsItWithRedAndBlueInBitmapOrder) {
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("tiny.img");
    EXPECT_EQ(window_->windowTitle(), CaptionText() + QString::fromStdString(Path("tiny.img")));
    EXPECT_FALSE(Find<QPushButton>("extractButton")->isEnabled());
    ASSERT_EQ(Panel()->Picture().Width(), 2);
    EXPECT_EQ(PanelWords(), (std::vector<uint32_t>{0x00F80000, 0x0000F800, 0x000000F8, 0x00000000}));
    // Playback's own bitmap is sized along with the panel's, for a still picture too.
    EXPECT_EQ(PlaybackPart().OffscreenBitmap().Width(), 2);
    EXPECT_EQ(PlaybackPart().OffscreenBitmap().Height(), 2);

    // Clicking the selected item again reloads nothing.
    Panel()->Picture().ScanLine(0)[0] = 0x00123456;
    // The item is already current, so no change is signalled and the marker word written above
    // survives.
    Select("tiny.img");
    EXPECT_EQ(Panel()->Picture().ScanLine(0)[0], 0x00123456u);
}

// Names that are not UTF-8 are listed escaped as ls -b shows them, a real backslash doubled
// so that no name reads as another's escape; each opens and saves beside itself by its bytes.
TEST_F(WindowTest, NamesThatAreNotUtf8AreListedEscapedAndOpenByTheirBytes) {
    dir_.Write("plain.img", TinyImag());
    dir_.Write("\x9f\xe3.img", TinyImag());
    // The name holds a real backslash, x, 4 and 1. Read as an escape it would mean "aA.img", which
    // is why the list doubles the backslash.
    dir_.Write("a\\x41.img", TinyImag());
    std::filesystem::create_directory(dir_.path() / "\x9f sub");
    dir_.Write("\x9f sub/\x1b.img", TinyImag());
    StartWindow();
    EXPECT_EQ(ListedFiles(), (QStringList{"\\x9f\\xe3.img", "a\\\\x41.img", "plain.img"}));

    Select("\\x9f\\xe3.img");
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
    ASSERT_EQ(Panel()->Picture().Width(), 2);
    EXPECT_EQ(PanelWords(), (std::vector<uint32_t>{0x00F80000, 0x0000F800, 0x000000F8, 0x00000000}));
    Action("saveAction")->trigger();
    // The path is built from the raw bytes, so the size can be read only if saving turned the
    // escaped name back into them.
    EXPECT_EQ(std::filesystem::file_size(Path("\x9f\xe3.img.bmp")), 54u + 4 * 2 * 2);

    Select("a\\\\x41.img");
    EXPECT_EQ(Panel()->Picture().Width(), 2);
    Action("saveAction")->trigger();
    EXPECT_TRUE(std::filesystem::exists(Path("a\\x41.img.bmp")));
    // Would exist if the doubled backslash had been undone and the rest then read as an escape.
    EXPECT_FALSE(std::filesystem::exists(Path("aA.img.bmp")));

    bool folderListed = false;
    for (int i = 0; i < Folders()->count(); ++i)
        folderListed = folderListed || Folders()->item(i)->text().trimmed() == "\\x9f sub";
    EXPECT_TRUE(folderListed);
    // A folder is given in its escaped form as well, and must be turned back into bytes before it
    // is opened.
    Folders()->SetDirectory(QString::fromStdString(dir_.path().string()) + "/\\x9f sub");
    // The control byte 0x1B is valid UTF-8, yet it is escaped too, in octal: 033.
    EXPECT_EQ(ListedFiles(), QStringList{"\\033.img"});
    Select("\\033.img");
    EXPECT_EQ(Panel()->Picture().Width(), 2);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// The extract button depends on the selected file being an archive, so the test goes from an
// archive to no selection, to a picture and to an unreadable file.
TEST_F(WindowTest, ArchivesEnableExtractAndUnreadableFilesShowNothing) {
    dir_.Write("DATA.BIG", BigArchive({Pattern(10, 1), Pattern(3, 2)}));
    dir_.Write("junk.bin", Pattern(100, 3));
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("DATA.BIG");
    EXPECT_TRUE(Find<QPushButton>("extractButton")->isEnabled());
    EXPECT_TRUE(Panel()->Picture().Empty());
    // The members hold 10 + 3 = 13 bytes; the archive's own header and table account for the other
    // 40.
    EXPECT_EQ(StatusText(), "BIG archive · 2 members · 53 bytes");
    // Only while the archive is selected.
    Folders()->Update();
    // Updating the folder lists it again with nothing selected, which must disable the button.
    EXPECT_FALSE(Find<QPushButton>("extractButton")->isEnabled());
    Select("tiny.img");
    EXPECT_FALSE(Find<QPushButton>("extractButton")->isEnabled());
    EXPECT_FALSE(Panel()->Picture().Empty());
    Select("junk.bin");
    EXPECT_FALSE(Find<QPushButton>("extractButton")->isEnabled());
    // A file of no known kind clears the picture shown before it and raises no error box.
    EXPECT_TRUE(Panel()->Picture().Empty());
    EXPECT_TRUE(errors_.isEmpty());
}

// Stills and film frames reach the panel by different routes: a decoded still has red and blue
// exchanged on the way, while a film's frame is already in bitmap order and is compared as it is.
TEST_F(WindowTest, SamplePicturesShowInBitmapOrder) {
    const std::string cel = SamplePath("PoloBalloon.CEL"), movie = SamplePath("Ganymede.cv.Moov.FILM");
    if (cel.empty() || movie.empty()) GTEST_SKIP() << "samples not present";
    std::filesystem::copy_file(cel, dir_.path() / "balloon.cel");
    std::filesystem::copy_file(movie, dir_.path() / "movie");
    StartWindow();

    Select("balloon.cel");
    ASSERT_EQ(Panel()->Picture().Width(), 75);
    ASSERT_EQ(Panel()->Picture().Height(), 75);
    std::vector<uint32_t> exchanged;
    for (int32_t i = 0; i < 75 * 75; ++i) {
        const uint32_t v = window_->shownPicture()->pixels()[i];
        // Keeps the top byte and green and swaps the outer two: 0x00112233 becomes 0x00332211.
        exchanged.push_back((v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu));
    }
    EXPECT_EQ(PanelWords(), exchanged);

    Select("movie");
    ASSERT_NE(PlaybackPart().Stream(), nullptr);
    ASSERT_EQ(Panel()->Picture().Width(), 160);
    ASSERT_EQ(Panel()->Picture().Height(), 120);
    const uint32_t* frame = PlaybackPart().Stream()->picture().pixels();
    EXPECT_EQ(PanelWords(), std::vector<uint32_t>(frame, frame + 160 * 120));
    EXPECT_FALSE(Find<QPushButton>("extractButton")->isEnabled());
}

// Leaving the folder drops the selection and the picture, but the film opened from it stays loaded
// for playback.
TEST_F(WindowTest, AFolderChangeEmptiesThePanelAndKeepsTheStream) {
    const std::string movie = SamplePath("Ganymede.cv.Moov.FILM");
    if (movie.empty()) GTEST_SKIP() << "samples not present";
    std::filesystem::copy_file(movie, dir_.path() / "movie");
    std::filesystem::create_directory(dir_.path() / "sub");
    dir_.Write("sub/inner.img", TinyImag());
    StartWindow();
    Select("movie");
    Check("framesToBmpCheck")->setChecked(true);
    // Stepping with the box ticked writes the frame beside the film, which proves that the stream
    // was in working order before the folder changed.
    Click("stepButton");
    ASSERT_TRUE(std::filesystem::exists(Path("movie_fr_1.bmp")));

    Folders()->SetDirectory(QString::fromStdString(Path("sub")));
    EXPECT_EQ(ListedFiles(), QStringList{"inner.img"});
    EXPECT_EQ(window_->windowTitle(), CaptionText());
    EXPECT_TRUE(Panel()->Picture().Empty());
    EXPECT_NE(PlaybackPart().Stream(), nullptr);
}

// Choosing the same drive again leads to the same folder, yet it counts as a fresh listing:
// selection, title and picture are cleared.
TEST_F(WindowTest, ADriveChangeListsThatDrivesFolderWithNothingSelected) {
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("tiny.img");
    emit Find<DriveSelector>("driveSelector")->Changed();  // the drive chosen again
    EXPECT_EQ(Folders()->Directory(), QString::fromStdString(dir_.path().string()));
    EXPECT_EQ(ListedFiles(), QStringList{"tiny.img"});
    EXPECT_EQ(Files()->FileName(), "");
    EXPECT_EQ(window_->windowTitle(), CaptionText());
    EXPECT_TRUE(Panel()->Picture().Empty());
}

// Each case saves the log over the same file and compares its bytes, so a text that was appended
// rather than replaced would show up in the next case.
TEST_F(WindowTest, HelpAndAboutReplaceTheLogAndSaveInTheCodePage) {
    StartWindow();
    const std::string saved = Path("log.txt");
    // Replaces the dialog's question with a fixed answer, so the test does not wait for a user.
    // The lambda holds a reference to the path, which outlives its use here.
    Find<SaveFileDialog>("saveLogDialog")->ask = [&] { return QString::fromStdString(saved); };
    const struct {
        QAction* action;
        const char* fixture;
    } cases[] = {
        {nullptr, "initial_log.txt"},
        {Action("helpAction"), "help_log.txt"},
        {Action("aboutAction"), "about_log.txt"},
        {Action("helpAction"), "help_log.txt"},  // shown once, not twice
    };
    for (const auto& c : cases) {
        if (c.action) c.action->trigger();
        Action("saveLogAction")->trigger();
        EXPECT_EQ(ReadAll(saved), Fixture(c.fixture)) << c.fixture;
    }
    EXPECT_TRUE(errors_.isEmpty());
}

// Read-only applies to typing; a double click still clears the log, and text inserted by code
// still goes in.
TEST_F(WindowTest, DoubleClickEmptiesTheReadOnlyLogAndAnUnfinishedLineIsSavedAsIs) {
    StartWindow();
    const std::string saved = Path("log");  // no extension is added
    Find<SaveFileDialog>("saveLogDialog")->ask = [&] { return QString::fromStdString(saved); };
    // Mouse events in a scrolling text widget arrive at its viewport, not at the widget itself.
    QTest::mouseDClick(Log()->viewport(), Qt::LeftButton);
    EXPECT_EQ(Log()->Text(), "");
    Action("saveLogAction")->trigger();
    ASSERT_TRUE(std::filesystem::exists(saved));
    // An empty log still makes a file, of length 0.
    EXPECT_EQ(std::filesystem::file_size(saved), 0u);

    Log()->AppendLine("line");
    Log()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Log(), "typed ");
    EXPECT_EQ(Log()->Text(), "line\n");  // the log takes no typing
    // Inserting through the widget's own call passes the read-only state and leaves a last line
    // without an end.
    Log()->insertPlainText(QStringLiteral("typed €"));
    Action("saveLogAction")->trigger();
    // The line break becomes CR LF, the euro sign becomes the single byte 0x88 of Windows-1251,
    // and no line end is added after the unfinished line.
    EXPECT_EQ(ReadAll(saved), (std::vector<uint8_t>{'l', 'i', 'n', 'e', '\r', '\n', 't', 'y', 'p', 'e', 'd', ' ', 0x88}));

    // A line appended after an unfinished one starts a line of its own.
    Log()->AppendLine("next");
    EXPECT_EQ(Log()->Text(), "line\ntyped €\nnext\n");
}

TEST_F(WindowTest, SaveLogCancelWritesNothingAndAFailureShowsTheErrorBox) {
    StartWindow();
    // An empty path is how the dialog reports that the user cancelled.
    Find<SaveFileDialog>("saveLogDialog")->ask = [] { return QString(); };
    Action("saveLogAction")->trigger();
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    EXPECT_TRUE(errors_.isEmpty());

    // The parent folder does not exist, so the file cannot be created and saving has to fail.
    const std::string bad = Path("missing/log.txt");
    Find<SaveFileDialog>("saveLogDialog")->ask = [&] { return QString::fromStdString(bad); };
    Action("saveLogAction")->trigger();
    ASSERT_EQ(errors_.size(), 1);
    // The error text must name the path, so the user can tell which file could not be written.
    EXPECT_TRUE(errors_.front().contains(QString::fromStdString(bad))) << errors_.front().toStdString();
    EXPECT_EQ(Log()->Text(), kInitialText);
    EXPECT_FALSE(std::filesystem::exists(bad));
}

}  // namespace
}  // namespace tarnwick::testing
