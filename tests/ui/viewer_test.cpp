// What the window offers beyond its original form: a layout that grows, zoom, undrawn
// pixels on a checkerboard, the status line, keys, the folder watch, the command line
// and an idle window that does not wake.

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "audio/sound_builder.h"
#include "formats/cel_builder.h"
#include "stream/stream_builder.h"
#include "service/picture_writer.h"
#include "stream/film_stream.h"
#include "ui/command_line.h"
#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/log_view.h"
#include "ui/picture_panel.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

// Drives a real window through its actions, keys, clicks and timer ticks, then reads back widget
// geometry, grabbed pixels, status text and playback state. Test files normally go into the
// scratch folder before the window starts, so the first listing already holds them; later ones
// arrive through the event loop and have to be waited for. Playback advances by firing the timer's
// timeout by hand, which keeps frame counts independent of the clock. The argument parser is
// tested without a window. The colours carry full alpha because they are compared with grabs, and
// a full 5-bit channel reads 31 << 3 = 0xF8.
constexpr QRgb kRed = 0xFFF80000, kGreen = 0xFF00F800, kBlue = 0xFF0000F8, kBlack = 0xFF000000;

// Adds to the fixture what these tests share: sizing by client area, grabs of the painted panel
// and a three-frame film.
class ViewerTest : public WindowTest {
protected:
    // Sizes the central widget rather than the window. The window must already be shown, since the
    // difference between the two sizes is taken from its current layout.
    void ResizeClient(QSize client) {
        // Whatever the menu bar and other surroundings take up; adding it back makes the requested
        // size that of the central widget alone.
        const QSize frame = window_->size() - window_->centralWidget()->size();
        window_->resize(client + frame);
        // The new layout is applied while events are handled, so geometry read before this could
        // still be the old one.
        QCoreApplication::processEvents();
    }
    // Renders the widget as painted, with zoom, checkerboard and background. Panel()->Picture()
    // holds the unscaled words instead, so the two answer different questions.
    QImage PanelOnScreen() { return Panel()->grab().toImage(); }
    QString Status() { return StatusText(); }
    // Key tests need this in place of StartWindow: shortcuts and focus work only in an active
    // window, and activation arrives asynchronously from the window system.
    void StartActive() {
        StartWindow();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    // Frames of 16 x 8 lasting 5, 7 and 1 ticks; the header counts three.
    void WriteMovie() {
        // The three frames start at ticks 0, 5 and 12, which at 10 ms a tick the status line shows
        // as 0:00.00, 0:00.05 and 0:00.12.
        Bytes file = FilmHeader(16, 8, 3);
        // Raised by 0x20 before use, so the frames are grey 0x30, 0x50 and 0x70, and a pixel tells
        // which frame is on show.
        int level = 0x10;
        for (int32_t duration : {5, 7, 1}) {
            const Bytes frame = FilmFrame(GreyFrame(16, 8, static_cast<uint8_t>(level += 0x20)), duration);
            file.insert(file.end(), frame.begin(), frame.end());
        }
        dir_.Write("movie", file);
    }
    // The name has the form #rrggbb, without alpha; QColor(...).rgb() turns it back into an opaque
    // value that can be compared with a grabbed pixel.
    QString Background() { return Panel()->palette().window().color().name(); }
};

// Extra space is shared in thirds. Of 300 more pixels in width the left side takes 200 and the
// right column 100; in height the panel takes 200 and the log 100, while on the right the folder
// list takes 100 and the file list 200.
TEST_F(ViewerTest, TheLayoutGrowsWithTheWindowAndKeepsAMinimum) {
    StartWindow();
    EXPECT_EQ(Panel()->geometry(), QRect(8, 8, 320, 240));
    ResizeClient({1033, 864});  // 300 wider, 300 taller
    const struct {
        QWidget* widget;
        QRect place;
    } grown[] = {
        {Panel(), {8, 8, 520, 440}},      {Log(), {8, 464, 622, 389}},
        {Find<DriveSelector>("driveSelector"), {636, 8, 389, 19}},    {Folders(), {636, 32, 389, 301}},
        {Files(), {636, 340, 389, 513}},
    };
    for (const auto& item : grown) EXPECT_EQ(item.widget->geometry(), item.place) << item.widget->metaObject()->className();
    // The buttons keep their size and move with the panel's right edge: x goes from 363 to 563,
    // the 200 pixels the panel gained.
    EXPECT_EQ(Find<QPushButton>("stepButton")->pos(), QPoint(563, 8));
    EXPECT_EQ(Find<QPushButton>("extractButton")->pos(), QPoint(555, 104));
    EXPECT_EQ(Check("framesToBmpCheck")->pos(), QPoint(535, 163));
    EXPECT_TRUE(Action("fitAction")->isChecked());  // a larger window fits the picture by default

    // Going back to the first size must restore the first geometry exactly, so no rounding may
    // build up over resizes. The zoom returns to 1:1 as well, because fitting was the larger
    // window's default and not a choice made here.
    ResizeClient({733, 564});
    EXPECT_EQ(Panel()->geometry(), QRect(8, 8, 320, 240));
    EXPECT_EQ(Files()->geometry(), QRect(436, 240, 289, 313));
    EXPECT_EQ(Find<QPushButton>("stepButton")->pos(), QPoint(363, 8));
    EXPECT_EQ(Panel()->CurrentZoom(), (Zoom{false, 1}));

    // A request below the minimum must be held at the starting client size, where the fixed
    // positions still leave room for all parts.
    window_->resize(200, 150);
    QCoreApplication::processEvents();
    EXPECT_GE(window_->centralWidget()->width(), 733);
    EXPECT_GE(window_->centralWidget()->height(), 564);
}

// The percentage depends on the panel's size when fitting, so a resize has to refresh the status
// text even though the picture is unchanged.
TEST_F(ViewerTest, TheStatusLineFollowsTheFittedZoomAsTheWindowGrows) {
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    // Selected at the starting size, where the default is 1:1, hence 100%.
    Select("tiny.img");
    EXPECT_EQ(Status(), "IMAG · 2 × 2 · 16 bits per pixel · 100%");
    // 2 x 2 in a panel of 520 x 440: whole squares of 220.
    ResizeClient({1033, 864});
    ASSERT_TRUE(Action("fitAction")->isChecked());
    // The width would allow 520 / 2 = 260 and the height 440 / 2 = 220; the smaller factor wins,
    // and 220 times is 22000%.
    EXPECT_EQ(Status().toStdString(), "IMAG · 2 × 2 · 16 bits per pixel · 22000%");
}

// Zoom changes the painting alone. The test first walks through the zoom states, then checks
// pixels on both sides of the square edges, and last saves while the picture is fitted.
TEST_F(ViewerTest, ZoomStepsShowSharpSquaresAndSavedFilesKeepThePicturesSize) {
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("tiny.img");
    // At the original size the picture is drawn 1:1.
    QImage shown = PanelOnScreen();
    EXPECT_EQ(shown.pixel(0, 0), kRed);
    EXPECT_EQ(shown.pixel(1, 1), kBlack);
    // Column 2 is the first one outside the 2 x 2 picture, so it shows the panel's own background.
    EXPECT_EQ(shown.pixel(2, 0), QColor(Background()).rgb());

    // The rows form one sequence starting from {false, 1}: each expected value depends on the rows
    // before it, so they cannot be reordered.
    const struct {
        QAction* action;
        Zoom expected;
    } steps[] = {
        {Action("zoomInAction"), {false, 2}},  {Action("zoomInAction"), {false, 3}},
        {Action("zoomOutAction"), {false, 2}}, {Action("zoomOutAction"), {false, 1}},
        {Action("zoomOutAction"), {false, 1}},  // 1x is the least
        {Action("fitAction"), {true, 1}},
        {Action("zoomOutAction"), {false, 8}},  // fitted 120x, one step down stays within 8x
        {Action("zoomInAction"), {false, 8}},
    };
    for (const auto& step : steps) {
        step.action->trigger();
        EXPECT_EQ(Panel()->CurrentZoom(), step.expected) << step.action->text().toStdString();
    }

    Action("zoom3Action")->trigger();  // 3x
    ASSERT_EQ(Panel()->CurrentZoom(), (Zoom{false, 3}));
    shown = PanelOnScreen();
    // At 3x the first picture pixel covers 0 to 2 both ways and the second 3 to 5. Smooth scaling
    // would mix the colours at (2, 2) and (3, 0).
    EXPECT_EQ(shown.pixel(2, 2), kRed);  // no blending at the square's edge
    EXPECT_EQ(shown.pixel(3, 0), kGreen);
    EXPECT_EQ(shown.pixel(0, 3), kBlue);
    EXPECT_EQ(shown.pixel(5, 5), kBlack);

    Action("fitAction")->trigger();  // 2 x 2 in 320 x 240: squares of 120
    shown = PanelOnScreen();
    // The factor is min(320 / 2, 240 / 2) = 120, so the picture fills 240 x 240 from the top left
    // corner and x = 300 is already background.
    EXPECT_EQ(shown.pixel(119, 119), kRed);
    EXPECT_EQ(shown.pixel(120, 0), kGreen);
    EXPECT_EQ(shown.pixel(0, 120), kBlue);
    EXPECT_EQ(shown.pixel(239, 239), kBlack);
    EXPECT_EQ(shown.pixel(300, 10), QColor(Background()).rgb());

    Action("saveAction")->trigger();
    // 54 bytes of headers and four bytes for each of the 2 x 2 pixels make 70. A file written from
    // the fitted view would be far larger.
    EXPECT_EQ(std::filesystem::file_size(Path("tiny.img.bmp")), 54u + 4 * 2 * 2);
}

// The top byte of a bitmap word sets an undrawn pixel apart from a drawn black one. The
// checkerboard is laid in when painting, so neither the bitmap nor a file written from it may
// change.
TEST_F(ViewerTest, UndrawnPixelsShowOnACheckerboardAndStayInSavedFiles) {
    StartWindow();
    // The folder is empty and nothing is selected, so the words can be put straight into the
    // panel's bitmap without a load replacing them.
    Bitmap& picture = Panel()->Picture();
    picture.SetSize(2, 1);
    picture.ScanLine(0)[0] = 0xFF000000u;  // left undrawn by a CEL
    picture.ScanLine(0)[1] = 0x00FF0000u;
    // At 8x the undrawn pixel covers columns 0 to 7 and the drawn one starts at 8, which is why
    // (1, 1) and (8, 0) are probed below.
    Action("zoom8Action")->trigger();
    ASSERT_TRUE(Action("showUndrawnAction")->isChecked());
    QImage shown = PanelOnScreen();
    EXPECT_EQ(shown.pixel(1, 1), qRgb(0x99, 0x99, 0x99));  // one dark square of the board
    EXPECT_EQ(shown.pixel(8, 0), qRgb(0xFF, 0, 0));
    Action("showUndrawnAction")->trigger();
    shown = PanelOnScreen();
    // With the option off the same word paints as plain black, its top byte ignored.
    EXPECT_EQ(shown.pixel(1, 1), kBlack);

    ASSERT_TRUE(BmpPictureWriter().write(Path("out.bmp"), *picture.ToPicture()));
    const std::vector<uint8_t> bytes = ReadAll(Path("out.bmp"));
    ASSERT_EQ(bytes.size(), 54u + 8);
    // Words are stored low byte first: 0xFF000000 becomes 0, 0, 0, FF and 0x00FF0000 becomes 0, 0,
    // FF, 0. The undrawn mark survives in the fourth byte.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 0xFF, 0, 0, 0xFF, 0}));
}

// Covers the text for a still picture, an unreadable file and a film, then the two ways a film
// frame gets its time.
TEST_F(ViewerTest, TheStatusLineDescribesPicturesAndFollowsFilmFrames) {
    dir_.Write("tiny.img", TinyImag());
    dir_.Write("red.cel", RedBlueCel());
    // Three bytes that match no known format: the status line says so in place of a description.
    dir_.Write("junk", {1, 2, 3});
    WriteMovie();
    // Its frames carry stream times 12 ticks apart (50 ms), and durations of 8 ticks (80 ms).
    dir_.Write("timed", Join({FilmHeader(16, 8, 3), TimedFrame(100, GreyFrame(16, 8, 0x30)),
                              TimedFrame(112, GreyFrame(16, 8, 0x50)),
                              TimedFrame(124, GreyFrame(16, 8, 0x70))}));
    StartWindow();
    EXPECT_EQ(Status(), "");
    Select("tiny.img");
    EXPECT_EQ(Status(), "IMAG · 2 × 2 · 16 bits per pixel · 100%");
    Action("zoomInAction")->trigger();
    EXPECT_EQ(Status(), "IMAG · 2 × 2 · 16 bits per pixel · 200%");
    // Back to 1:1, because the zoom is kept from file to file and the texts below end in 100%.
    Action("zoomOutAction")->trigger();
    Select("red.cel");
    EXPECT_EQ(Status(), "CEL · 2 × 1 · 16 bits per pixel · uncoded, unpacked · 100%");
    Select("junk");
    EXPECT_EQ(Status(), "not a 3DO resource");

    // Selecting a film shows its first frame at once, before anything is played.
    Select("movie");
    EXPECT_EQ(Status().toStdString(), "Stream · 16 × 8 · 24 bits per pixel · Cinepak · frame 1 of 3 · 0:00.00 · silent · 100%");
    Click("stepButton");
    // Frame 1 lasts 5 ticks of 10 ms, so frame 2 starts at 0:00.05.
    EXPECT_EQ(Status().toStdString(), "Stream · 16 × 8 · 24 bits per pixel · Cinepak · frame 2 of 3 · 0:00.05 · silent · 100%");
    // Playing moves it on at the frames' pace: 7 ticks for frame 2.
    Click("playButton");
    // The test lets no events run here, so these calls are the only ticks. Frame 2 is on show for
    // 7, and the seventh brings frame 3 at 5 + 7 = 12 ticks, 0:00.12.
    for (int tick = 0; tick < 7; ++tick) Tick();
    EXPECT_TRUE(Status().contains("frame 3 of 3 · 0:00.12")) << Status().toStdString();
    Tick();  // the end of the file: the next frame is the first again
    Tick();
    EXPECT_TRUE(Status().contains("frame 1 of 3 · 0:00.00")) << Status().toStdString();

    // Frames with stream times are timed by them, not by their durations.
    Click("stopButton");
    Select("timed");
    Click("stepButton");
    // Times count from the first frame's 100: 112 - 100 = 12 stream ticks, at 240 a second, is
    // 0.05 s. The duration of 8 ticks would have given 0:00.08.
    EXPECT_TRUE(Status().contains("frame 2 of 3 · 0:00.05")) << Status().toStdString();
    Click("stepButton");
    // 124 - 100 = 24 stream ticks is 0.10 s, where two durations would have given 0:00.16.
    EXPECT_TRUE(Status().contains("frame 3 of 3 · 0:00.10")) << Status().toStdString();
}

// While playing, the panel is hidden and frames are painted on the central widget behind it. They
// must start at the panel's corner, (8, 8), and keep its zoom.
TEST_F(ViewerTest, FramesPlayedAreDrawnInThePanelsPlaceAtItsZoom) {
    WriteMovie();
    StartWindow();
    ResizeClient({933, 664});
    Select("movie");
    // Fixes the factor at 2; the enlarged window would otherwise fit the frame to the panel.
    Action("zoom2Action")->trigger();
    // Without the delay a single tick is enough to bring up the next frame, whatever the duration
    // of the one on show.
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    Tick();
    // Grabbing the central widget would include a visible panel, and the pixels below would then
    // say nothing about where the frames are painted.
    ASSERT_FALSE(Panel()->isVisible());
    const QImage area = window_->centralWidget()->grab().toImage();
    // The first frame played is the second of the film, 16 x 8 grey, drawn as 32 x 16.
    const QRgb grey = qRgb(0x50, 0x50, 0x50);
    EXPECT_EQ(area.pixel(8, 8), grey);
    // (39, 23) is the last pixel of the 32 x 16 area; the two checks after it look one pixel
    // beyond its right and bottom edges.
    EXPECT_EQ(area.pixel(8 + 31, 8 + 15), grey);
    EXPECT_NE(area.pixel(8 + 32, 8), grey);
    EXPECT_NE(area.pixel(8, 8 + 16), grey);
}

// First compares the shortcut table, then sends real key presses, because a key can be claimed by
// the focused widget before the menu's shortcut sees it. The focus is moved between lists, log and
// buttons to test both outcomes.
TEST_F(ViewerTest, MenuItemsCarryTheirShortcutsAndKeysDrivePlayback) {
    WriteMovie();
    StartActive();
    const struct {
        QAction* action;
        QKeySequence keys;
    } shortcuts[] = {
        {Action("saveAction"), QKeySequence("Ctrl+S")},       {Action("saveLogAction"), QKeySequence("Ctrl+Shift+S")},
        {Action("exportPngAction"), QKeySequence("Ctrl+E")},
        {Action("zoomInAction"), QKeySequence("Ctrl++")},     {Action("zoomOutAction"), QKeySequence("Ctrl+-")},
        {Action("fitAction"), QKeySequence("Ctrl+F")},        {Action("zoom1Action"), QKeySequence("Ctrl+0")},
        {Action("stepAction"), QKeySequence(Qt::Key_Right)},  {Action("playStopAction"), QKeySequence(Qt::Key_Space)},
        {Action("firstFrameAction"), QKeySequence(Qt::Key_Home)},
    };
    for (const auto& s : shortcuts) EXPECT_EQ(s.action->shortcut(), s.keys) << s.action->text().toStdString();
    // An entry may lack a shortcut only if it is a separator or opens a submenu, so a new entry in
    // these four menus needs a key to pass.
    for (QMenu* menu : {Menu("commandMenu"), Menu("viewMenu"), Menu("playbackMenu"), Menu("optionsMenu")})
        for (QAction* action : menu->actions())
            EXPECT_TRUE(action->isSeparator() || action->menu() || !action->shortcut().isEmpty())
                << action->text().toStdString();

    QTest::keyClick(window_.get(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Panel()->CurrentZoom(), (Zoom{false, 2}));
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Panel()->CurrentZoom().fit);
    QTest::keyClick(window_.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Panel()->CurrentZoom(), (Zoom{false, 1}));

    // The file list has the focus from the start, and Right steps the shown film from there.
    EXPECT_EQ(QApplication::focusWidget(), Files());
    Select("movie");
    // A list view would use Right for its own navigation, so this shows that the film gets the key
    // first.
    QTest::keyClick(Files(), Qt::Key_Right);
    EXPECT_TRUE(Status().contains("frame 2 of 3")) << Status().toStdString();
    Log()->setFocus();
    QTest::keyClick(Log(), Qt::Key_Right);
    EXPECT_TRUE(Status().contains("frame 3 of 3")) << Status().toStdString();
    // After a click on a button Space still plays and stops, and Home in a list stays the list's.
    QTest::mouseClick(Find<QPushButton>("stepButton"), Qt::LeftButton);
    // Clicking a button leaves the focus where it was, so the keys go on working as before the
    // click.
    EXPECT_EQ(QApplication::focusWidget(), Log());
    // Focus is forced onto Stop, where Space would normally press that button. It has to toggle
    // playback instead, starting it first and stopping it the second time.
    Find<QPushButton>("stopButton")->setFocus();
    QTest::keyClick(Find<QPushButton>("stopButton"), Qt::Key_Space);
    EXPECT_TRUE(PlaybackPart().Controller().Playing());
    QTest::keyClick(Find<QPushButton>("stopButton"), Qt::Key_Space);
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
    Files()->setFocus();
    QTest::keyClick(Files(), Qt::Key_Home);
    EXPECT_EQ(Files()->currentRow(), 0);
    // The movie is the one file here, so row 0 alone proves little; what matters is that Home in
    // the list did not rewind the film.
    EXPECT_FALSE(Status().contains("frame 1 of 3")) << Status().toStdString();

    Log()->setFocus();
    QTest::keyClick(Log(), Qt::Key_Space);
    ASSERT_NE(PlaybackPart().Stream(), nullptr);
    EXPECT_TRUE(PlaybackPart().Controller().Playing());
    EXPECT_TRUE(Find<QTimer>("playbackTimer")->isActive());
    QTest::keyClick(Log(), Qt::Key_Space);
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
    // The same key from the log rewinds the stopped film and leaves its stream open.
    QTest::keyClick(Log(), Qt::Key_Home);
    EXPECT_TRUE(Status().contains("frame 1 of 3")) << Status().toStdString();
    EXPECT_NE(PlaybackPart().Stream(), nullptr);
    EXPECT_TRUE(errors_.isEmpty());
}

// Left and End reach the frames wherever the focus is, except that the file list keeps End
// while nothing plays; a check box takes Space; Ctrl+C in the log copies its text.
TEST_F(ViewerTest, LeftEndSpaceAndCopyGoWhereTheFocusSays) {
    WriteMovie();
    dir_.Write("tiny.img", TinyImag());
    StartActive();
    Select("movie");
    Log()->setFocus();
    // End jumps to the last of three frames; from there Left goes back to 2 and then to 1.
    QTest::keyClick(Log(), Qt::Key_End);
    EXPECT_TRUE(Status().contains("frame 3 of 3")) << Status().toStdString();
    QTest::keyClick(Log(), Qt::Key_Left);
    EXPECT_TRUE(Status().contains("frame 2 of 3")) << Status().toStdString();
    QTest::keyClick(Log(), Qt::Key_Left);
    QTest::keyClick(Log(), Qt::Key_Left);  // stays on the first
    EXPECT_TRUE(Status().contains("frame 1 of 3")) << Status().toStdString();

    QCheckBox* box = Check("noDelayCheck");
    box->setFocus();
    const bool ticked = box->isChecked();
    QTest::keyClick(box, Qt::Key_Space);
    // The box takes Space for itself, so its state flips and playback does not start.
    EXPECT_NE(box->isChecked(), ticked);
    EXPECT_FALSE(PlaybackPart().Controller().Playing());

    Log()->setFocus();
    // Copy acts on the selection, so without this the clipboard would not receive the log.
    Log()->selectAll();
    QTest::keyClick(Log(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), Log()->toPlainText());

    Files()->setFocus();
    QTest::keyClick(Files(), Qt::Key_End);
    // The list is sorted, so tiny.img comes after movie and is where End leads.
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("tiny.img")));
    EXPECT_TRUE(errors_.isEmpty());
}

// In a folder just listed the first file is current but not chosen: the first Down goes to
// the second file, at start and after another folder is opened.
TEST_F(ViewerTest, TheFirstDownInAFreshFolderGoesToTheSecondFile) {
    std::filesystem::create_directory(dir_.path() / "sub");
    // Three files in each folder tell the outcomes apart: with no current item Down would land on
    // the first, with a wrong start on the third.
    for (const char* name : {"a.img", "b.img", "c.img", "sub/d.img", "sub/e.img", "sub/f.img"}) dir_.Write(name, TinyImag());
    StartActive();
    QTest::keyClick(Files(), Qt::Key_Down);
    EXPECT_EQ(Files()->FileName().section('/', -1), "b.img");
    Folders()->SetDirectory(QString::fromStdString(Path("sub")));
    // Keys go to the focused widget, and the folder change is not relied on to leave the focus in
    // the file list.
    Files()->setFocus();
    QTest::keyClick(Files(), Qt::Key_Down);
    EXPECT_EQ(Files()->FileName().section('/', -1), "e.img");
}

TEST_F(ViewerTest, TheLogFollowsNewLinesUnlessScrolledUp) {
    StartWindow();
    EXPECT_TRUE(Log()->isReadOnly());
    // Enough lines to overflow the view. Without a scroll range both value and maximum would be 0
    // and the comparison would prove nothing, which the assertion guards against.
    for (int i = 0; i < 100; ++i) Log()->AppendLine(QString::number(i));
    QScrollBar* bar = Log()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Stands for a reader who has scrolled up; appending must not pull the view back down.
    bar->setValue(0);
    Log()->AppendLine("more");
    EXPECT_EQ(bar->value(), 0);
}

// The folder watch reports changes through the event loop. The list is rebuilt around the selected
// file by name, not by row: d.img goes from row 1 to row 3 and then to row 2 while it stays
// selected and is not loaded again.
TEST_F(ViewerTest, NewAndVanishedFilesShowUpKeepingTheSelection) {
    dir_.Write("b.img", TinyImag());
    dir_.Write("d.img", TinyImag());
    StartWindow();
    Select("d.img");
    Panel()->Picture().ScanLine(0)[0] = 0x00123456;  // a reload would redraw it
    dir_.Write("a.img", TinyImag());
    dir_.Write("c.img", TinyImag());
    // Runs the event loop and compares again until the names match or the wait times out, since
    // the notice of a change comes at no fixed moment.
    QTRY_COMPARE(ListedFiles(), (QStringList{"a.img", "b.img", "c.img", "d.img"}));
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("d.img")));
    EXPECT_EQ(Panel()->Picture().ScanLine(0)[0], 0x00123456u);
    std::filesystem::remove(Path("b.img"));
    QTRY_COMPARE(ListedFiles(), (QStringList{"a.img", "c.img", "d.img"}));
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("d.img")));
    EXPECT_EQ(Panel()->Picture().ScanLine(0)[0], 0x00123456u);
    // Moving on from the kept selection loads the neighbour as usual.
    Select("c.img");
    EXPECT_EQ(window_->windowTitle(), CaptionText() + QString::fromStdString(Path("c.img")));

    // This time the selected file itself goes: the selection goes with it and the title falls back
    // to the bare caption.
    std::filesystem::remove(Path("c.img"));
    QTRY_COMPARE(ListedFiles(), (QStringList{"a.img", "d.img"}));
    EXPECT_EQ(window_->windowTitle(), CaptionText());
}

// Texts of menus and buttons are fixed when the window is built, while the status text is composed
// on selection. The translator is therefore installed around just those two moments.
TEST_F(ViewerTest, RussianTextsComeFromTheBuiltInTranslationAndTheLogStaysAsIs) {
    QTranslator russian;
    // Loads from the resources compiled into the program, so it fails if the translation was not
    // built in.
    ASSERT_TRUE(russian.load(QLocale(QLocale::Russian), "tarnwick", "_", ":/i18n"));
    QCoreApplication::installTranslator(&russian);
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    QCoreApplication::removeTranslator(&russian);
    EXPECT_EQ(Menu("viewMenu")->title(), "Вид");
    EXPECT_EQ(Find<QPushButton>("extractButton")->text(), "Извлечь");
    EXPECT_EQ(Menu("fileMenu")->title(), "Файл");
    EXPECT_EQ(Find<QPushButton>("playButton")->toolTip(), "Воспроизвести (Пробел)");
    // A symbol rather than a word, so it is the same in each language.
    EXPECT_EQ(Find<QPushButton>("stepButton")->text(), ">");
    // The log's opening text is Russian with or without a translator and must not pass through
    // translation.
    EXPECT_EQ(Log()->Text(),
              "Настоятельно рекомендуется прочитать Help :)\n\nВерсия: 0.0.5 от 31.01.2012\n");
    QCoreApplication::installTranslator(&russian);
    Select("tiny.img");
    QCoreApplication::removeTranslator(&russian);
    EXPECT_EQ(StatusText(), "IMAG · 2 × 2 · 16 бит на пиксель · 100%");
}

// Parsing works on a plain list of arguments and needs no window. After "--" a leading dash no
// longer marks an option, help wins over a file given beside it, and a second path is an error.
TEST(CommandLine, TakesOneFileOrFolderAndAnswersHelpAndVersion) {
    using A = CommandLine::Action;
    const struct {
        std::vector<std::string> args;
        A action;
        std::string path;
    } cases[] = {
        {{}, A::Run, ""},
        {{"/data/Sky.img"}, A::Run, "/data/Sky.img"},
        {{"--", "-odd name"}, A::Run, "-odd name"},
        {{"--help"}, A::Help, ""},
        {{"x", "-h"}, A::Help, ""},
        {{"--version"}, A::Version, ""},
        {{"--frobnicate"}, A::Fail, ""},
        {{"a", "b"}, A::Fail, ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action) << ::testing::PrintToString(c.args);
        EXPECT_EQ(line.path, c.path) << ::testing::PrintToString(c.args);
        // A message is present exactly when parsing fails, so a caller can print it without
        // further tests.
        EXPECT_EQ(line.action == A::Fail, !line.message.empty());
    }
    EXPECT_EQ(VersionText(), "tarnwick 0.0.5\n");
}

// Opening a file before the window shows must survive the listing that showing brings with it. A
// folder given later is listed with nothing selected.
TEST_F(ViewerTest, AFileOnTheCommandLineOpensItsFolderAndShowsIt) {
    std::filesystem::create_directories(dir_.path() / "pics" / "sub");
    dir_.Write("pics/a.img", TinyImag());
    dir_.Write("pics/tiny.img", TinyImag());
    // Built by hand because StartWindow would show the window before the path could be opened.
    window_ = std::make_unique<MainWindow>();
    window_->openPath(QString::fromStdString(Path("pics/tiny.img")));  // before the window shows
    window_->show();
    EXPECT_EQ(Folders()->Directory(), QString::fromStdString(Path("pics")));
    EXPECT_EQ(ListedFiles(), (QStringList{"a.img", "tiny.img"}));
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("pics/tiny.img")));
    EXPECT_EQ(window_->windowTitle(), CaptionText() + QString::fromStdString(Path("pics/tiny.img")));
    EXPECT_EQ(Panel()->Picture().Width(), 2);

    window_->openPath(QString::fromStdString(Path("pics/sub")));
    EXPECT_EQ(Folders()->Directory(), QString::fromStdString(Path("pics/sub")));
    EXPECT_TRUE(ListedFiles().isEmpty());
    // The file from the folder before is no longer selected, so its path has to leave the title.
    EXPECT_EQ(window_->windowTitle(), CaptionText());
}

// Checks idleness twice: no QTimer of the window may be active, and no timer event of another kind
// may reach its objects, such as those started with startTimer.
TEST_F(ViewerTest, AnIdleWindowStartsNoTimerAndPlaybackStopsItsTimer) {
    WriteMovie();
    StartWindow();
    QCoreApplication::processEvents();
    for (QTimer* timer : window_->findChildren<QTimer*>()) EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();

    // Once settled, nothing the window owns is woken by a timer while it sits there.
    struct TimerCount : QObject {
        QWidget* window;
        int count = 0;
        // Installed on the application, it sees events for all objects of the main thread.
        // Returning false lets them through, so counting does not change what is counted.
        bool eventFilter(QObject* target, QEvent* event) override {
            if (event->type() == QEvent::Timer) {
                // Timer events go to the object that started the timer, often a child deep inside,
                // so the parents are followed up to the window; objects outside it do not count.
                for (QObject* o = target; o; o = o->parent())
                    if (o == window) ++count;
            }
            return false;
        }
    } counter;
    counter.window = window_.get();
    QTest::qWait(200);  // the lists lay themselves out once after showing
    qApp->installEventFilter(&counter);
    QTest::qWait(300);
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.count, 0);

    Select("movie");
    Click("playButton");
    EXPECT_TRUE(Find<QTimer>("playbackTimer")->isActive());
    Click("stopButton");
    // One more tick passes after Stop before looking: by then the timer must rest and the panel be
    // back in place of the played frames.
    Tick();
    EXPECT_FALSE(Find<QTimer>("playbackTimer")->isActive());
    EXPECT_TRUE(Panel()->isVisible());
}

}  // namespace
}  // namespace tarnwick::testing
