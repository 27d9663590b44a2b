// What a viewer of this kind also has: opening by dialog, drop and recent list, copying the
// picture, full screen, quitting, tips, seeking sliders and pictures larger than the panel.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include "audio/sound_builder.h"
#include "core/bytes.h"
#include "formats/cel_builder.h"
#include "stream/animation_builder.h"
#include "stream/stream_builder.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/picture_panel.h"
#include "ui/seek_slider.h"
#include "fake_sound_output.h"
#include "ui/real_speed_player.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

// Drives the viewer's window through actions, menus, keys, drops and sliders, and checks what it
// then shows: the file name, the status text, the slider and the first pixel of the picture. Tests
// that need files write them into dir_ before StartWindow, then open or select them and trigger
// the behaviour under test. The helpers here send drops, read the recent menu and build a film
// whose frames can be told apart by their grey. Drop leaves its outcome in dropAccepted_, which
// holds the answer to the latest drop.
class ExtrasTest : public WindowTest {
protected:
    // Sends the enter event first and the drop only if that was accepted, the order a real drag
    // keeps. The mime data may live on the stack because sendEvent delivers before it returns.
    void Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = window_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &enter);
        dropAccepted_ = enter.isAccepted();
        if (!dropAccepted_) return;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &drop);
    }
    // Keeps the menu's order, so an index into this list is also an index into the menu's actions.
    QStringList RecentEntries() {
        QStringList entries;
        for (QAction* action : Menu("recentMenu")->actions()) entries << action->text();
        return entries;
    }
    // Frames of 16 x 8, one grey each, a tick long.
    void WriteMovie(int frames) {
        // The header is given the same count as the loop below appends. Greys run 0x10, 0x30, 0x50
        // and so on; eight frames reach 0xF0, and a ninth would wrap round to 0x10 and look like
        // the first.
        Bytes file = FilmHeader(16, 8, frames);
        for (int k = 0; k < frames; ++k)
            file = Join({file, FilmFrame(GreyFrame(16, 8, static_cast<uint8_t>(0x10 + 0x20 * k)), 1)});
        dir_.Write("movie", file);
    }
    // One pixel is enough because each film frame is a single grey. The mask drops the top byte,
    // so only the colour is compared.
    uint32_t PanelWord() { return Panel()->Picture().ScanLine(0)[0] & 0x00FFFFFFu; }
    // Must use the same formula as WriteMovie. k counts from 0, while the status text counts
    // frames from 1.
    static uint32_t Grey(int k) { return GreyWord(static_cast<uint8_t>(0x10 + 0x20 * k)) & 0x00FFFFFFu; }

    bool dropAccepted_ = false;
};

TEST_F(ExtrasTest, OpenDropAndRecentShowTheFileAndRememberIt) {
    std::filesystem::create_directories(dir_.path() / "a" / "b");
    dir_.Write("a/one.img", TinyImag());
    dir_.Write("a/b/two.cel", RedBlueCel());
    StartWindow();
    EXPECT_FALSE(Menu("recentMenu")->isEnabled());
    EXPECT_EQ(Action("openAction")->shortcut(), QKeySequence("Ctrl+O"));

    // Replacing openDialog answers at once where a real dialog would wait for a user. An empty
    // name means nothing was chosen, so no file may be opened.
    window_->openDialog = [] { return QString(); };  // cancelled
    Action("openAction")->trigger();
    EXPECT_EQ(Files()->FileName(), "");
    window_->openDialog = [this] { return QString::fromStdString(Path("a/one.img")); };
    Action("openAction")->trigger();
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("a/one.img")));
    EXPECT_EQ(Panel()->Picture().Width(), 2);

    Drop({QUrl::fromLocalFile(QString::fromStdString(Path("a/b/two.cel")))});
    EXPECT_TRUE(dropAccepted_);
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("a/b/two.cel")));
    EXPECT_TRUE(StatusText().startsWith("CEL"));
    // A folder dropped is listed; two files at once, or anything not a local file, is refused.
    Drop({QUrl::fromLocalFile(QString::fromStdString(Path("a")))});
    EXPECT_EQ(Folders()->Directory(), QString::fromStdString(Path("a")));
    // The subfolder b, which also holds a file, does not appear among the files.
    EXPECT_EQ(ListedFiles(), QStringList{"one.img"});
    Drop({QUrl::fromLocalFile(QString::fromStdString(Path("a/one.img"))),
          QUrl::fromLocalFile(QString::fromStdString(Path("a/b/two.cel")))});
    EXPECT_FALSE(dropAccepted_);
    Drop({QUrl("https://example.org/x.cel")});
    EXPECT_FALSE(dropAccepted_);

    // The three accepted openings in reverse: the dialog's file, the dropped file, the dropped
    // folder. The cancelled dialog and the refused drops leave no entry.
    const QStringList newestFirst{QString::fromStdString(Path("a")), QString::fromStdString(Path("a/b/two.cel")),
                                  QString::fromStdString(Path("a/one.img"))};
    EXPECT_EQ(RecentEntries(), newestFirst);
    // The next run offers the same list, and choosing an entry opens it.
    StartWindow();
    EXPECT_EQ(RecentEntries(), newestFirst);
    // Entry 1 is two.cel; choosing it must move it to the front.
    Menu("recentMenu")->actions()[1]->trigger();
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("a/b/two.cel")));
    EXPECT_EQ(RecentEntries().front(), QString::fromStdString(Path("a/b/two.cel")));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(ExtrasTest, CopyPutsThePictureOnTheClipboardWithItsUndrawnPixelsTransparent) {
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    EXPECT_EQ(Action("copyAction")->shortcut(), QKeySequence("Ctrl+C"));
    Select("tiny.img");
    // Has to follow Select, which puts the file's picture in the panel, and come before the copy
    // that reads it.
    Panel()->Picture().ScanLine(1)[1] = 0xFF000000u;  // as a CEL leaves a pixel undrawn
    Action("copyAction")->trigger();
    const QImage copied = QApplication::clipboard()->image();
    // Stops here on a wrong size, since the pixel reads below rely on a 2 x 2 image.
    ASSERT_EQ(copied.size(), QSize(2, 2));
    EXPECT_EQ(copied.pixel(0, 0), qRgba(0xF8, 0, 0, 0xFF));
    EXPECT_EQ(copied.pixel(1, 0), qRgba(0, 0xF8, 0, 0xFF));
    EXPECT_EQ(copied.pixel(0, 1), qRgba(0, 0, 0xF8, 0xFF));
    // Only alpha is checked: the colour of a fully transparent pixel is never seen.
    EXPECT_EQ(qAlpha(copied.pixel(1, 1)), 0);
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Picture copied to the clipboard");
}

// Full Screen shows the picture alone; Right, Space and Left step through the folder's
// pictures past files that show none, the interval chosen steps on by itself, Esc leaves.
TEST_F(ExtrasTest, FullScreenShowsThePictureAloneAndStepsThroughThePictures) {
    dir_.Write("a.img", TinyImag());
    // Named to sort between the two pictures, so that stepping from one to the other has to pass
    // it.
    dir_.Write("b.junk", std::vector<uint8_t>(40, 7));
    dir_.Write("c.cel", RedBlueCel());
    StartWindow();
    Select("a.img");
    Action("fullScreenAction")->trigger();
    QWidget* show = nullptr;
    // The show is a window of its own, so it is looked up by name among the application's
    // top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "pictureShow") show = top;
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isFullScreen());
    EXPECT_FALSE(window_->isFullScreen());
    // The part after the last slash, which is the bare file name.
    const auto shown = [this] { return Files()->FileName().section('/', -1); };
    QTest::keyClick(show, Qt::Key_Right);
    EXPECT_EQ(shown(), "c.cel");
    QTest::keyClick(show, Qt::Key_Left);
    EXPECT_EQ(shown(), "a.img");
    QTest::keyClick(show, Qt::Key_Space);
    EXPECT_EQ(shown(), "c.cel");
    QTimer* slides = show->findChild<QTimer*>("slideTimer");
    EXPECT_FALSE(slides->isActive());
    Action("slideEvery3Action")->trigger();
    EXPECT_TRUE(slides->isActive());
    EXPECT_EQ(slides->interval(), 3000);
    // Fired by hand, so the test need not wait three seconds. c.cel is the last picture, so the
    // step wraps.
    FireTimer(*slides);
    EXPECT_EQ(shown(), "a.img");  // round to the first again
    QTest::keyClick(show, Qt::Key_Escape);
    EXPECT_FALSE(show->isVisible());
    // Triggering a checkable action toggles it. Left checked after Esc, its next trigger would
    // switch full screen off instead of on.
    EXPECT_FALSE(Action("fullScreenAction")->isChecked());
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(ExtrasTest, FullScreenQuitAndTipsAreThere) {
    StartWindow();
    EXPECT_EQ(Action("fullScreenAction")->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_TRUE(Menu("viewMenu")->actions().contains(Action("fullScreenAction")));
    // The list type is spelled out because the buttons and check boxes have different pointer
    // types. A failure prints the class name of the widget without a tip.
    for (QWidget* part : std::initializer_list<QWidget*>{Find<QPushButton>("stepButton"), Find<QPushButton>("playButton"), Find<QPushButton>("stopButton"),
                                                         Find<QPushButton>("extractButton"), Check("noDelayCheck"),
                                                         Check("framesToBmpCheck")})
        EXPECT_FALSE(part->toolTip().isEmpty()) << part->metaObject()->className();
    EXPECT_EQ(Action("quitAction")->shortcut(), QKeySequence("Ctrl+Q"));
    Action("quitAction")->trigger();
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(ExtrasTest, TheFrameSliderFollowsPlaybackAndSeeks) {
    WriteMovie(5);
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("tiny.img");
    // isHidden asks about the slider itself, whereas isVisible would also depend on its parents
    // being shown.
    EXPECT_TRUE(Find<SeekSlider>("seekSlider")->isHidden());
    Select("movie");
    SeekSlider& slider = *Find<SeekSlider>("seekSlider");
    ASSERT_FALSE(slider.isHidden());
    // Slider values count from 0, so five frames give 0 to 4.
    EXPECT_EQ(slider.maximum(), 4);
    Click("stepButton");
    EXPECT_EQ(slider.value(), 1);
    // With this checked, each Tick below advances one frame: from 1, two ticks reach 3.
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    Tick();
    Tick();
    EXPECT_EQ(slider.value(), 3);
    Click("stopButton");

    slider.setValue(4);  // as a drag would
    EXPECT_EQ(PanelWord(), Grey(4));
    EXPECT_TRUE(StatusText().contains("frame 5 of 5")) << StatusText().toStdString();
    slider.setValue(1);  // backwards: the film is walked again from its start
    EXPECT_EQ(PanelWord(), Grey(1));
    EXPECT_TRUE(StatusText().contains("frame 2 of 5"));
    EXPECT_TRUE(errors_.isEmpty());
}

// Four slides, a second of sound under each: the count, the slider and the sound follow
// the first slide, which is shown at once.
TEST_F(ExtrasTest, ASlideShowsCountSliderAndSoundFollowItsFirstSlide) {
    // Four different colours, so the first pixel tells which slide is shown.
    const uint16_t colours[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
    // 22050 Hz, one channel, 16 bits: the 2 * 22050 bytes in each sample chunk are one second.
    // Slides and their sound start together at 0, 240, 480 and 720.
    Bytes file = SoundHeader(22050, 1, 16, {});
    for (uint32_t k = 0; k < 4; ++k)
        file = Join({file, Slide(240 * k, SolidImag(colours[k])), SampleChunk(240 * k, Bytes(2 * 22050, 1))});
    dir_.Write("show.stream", file);
    StartWindow();
    Select("show.stream");
    ASSERT_NE(window_->shownPicture(), nullptr);
    EXPECT_EQ(window_->shownPicture()->pixels()[0], Rgb555To888(colours[0]));
    // The count may arrive after the picture, so the event loop runs for up to five seconds until
    // it does. The slider is checked only after that.
    ASSERT_TRUE(QTest::qWaitFor([this] { return StatusText().contains("frame 1 of 4"); }, 5000)) << StatusText().toStdString();
    EXPECT_TRUE(StatusText().contains("with sound")) << StatusText().toStdString();
    SeekSlider& slider = *Find<SeekSlider>("seekSlider");
    ASSERT_FALSE(slider.isHidden());
    EXPECT_EQ(slider.maximum(), 3);
    EXPECT_EQ(slider.value(), 0);
    slider.setValue(2);
    EXPECT_EQ(window_->shownPicture()->pixels()[0], Rgb555To888(colours[2]));
    EXPECT_TRUE(StatusText().contains("frame 3 of 4"));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(ExtrasTest, HomeOnAStreamedAnimationGoesToTheFirstFrameOfTheChosenChannel) {
    // Channel 3 comes first in the file and has two frames; channel 0 has three, 0x03E0, 0x7FFF
    // and 0x0000, at times 0, 24 and 48.
    dir_.Write("two.sanim", Join({SanmCcb(0, 3), SanmFrameChunk(0, 3, 0x7C00), SanmCcb(0, 0, 2),
                                  SanmFrameChunk(0, 0, 0x03E0, 0, 2), SanmFrameChunk(24, 3, 0x001F),
                                  SanmFrameChunk(24, 0, 0x7FFF, 0, 2), SanmFrameChunk(48, 0, 0x0000, 0, 2)}));
    StartWindow();
    Select("two.sanim");
    Find<QComboBox>("channelSelector")->setCurrentIndex(0);  // channel 0, before the loaded 3
    // Two steps take channel 0 from 0x03E0 past 0x7FFF to 0x0000, its last frame.
    Click("stepButton");
    Click("stepButton");
    ASSERT_EQ(window_->shownPicture()->pixels()[0], Rgb555To888(0x0000));
    // The file's earliest frame belongs to channel 3, so a plain return to the start would show
    // 0x7C00. The chosen channel must survive and its own first frame appear.
    Action("firstFrameAction")->trigger();
    EXPECT_EQ(Find<QComboBox>("channelSelector")->currentIndex(), 0);
    EXPECT_EQ(window_->shownPicture()->pixels()[0], Rgb555To888(0x03E0));
    EXPECT_TRUE(StatusText().startsWith("SANM · channel 0 · 2 × 1")) << StatusText().toStdString();
    // Counts the three frames of channel 0, not all five in the file.
    EXPECT_TRUE(StatusText().contains("frame 1 of 3"));
}

TEST_F(ExtrasTest, TheSoundSliderFollowsTheSoundAndPlaysFromWhereItIsMoved) {
    // 400 frames at 8000 Hz: 50 ms.
    dir_.Write("tone.aiff", AiffFile("AIFF", {CommChunk(1, 400, 16, Extended(8000)), SsndChunk(Bytes(800, 0x10))}));
    // Shared with the fake output, so the test can set the playing position and read which frame a
    // play began at.
    auto device = std::make_shared<FakeSoundDevice>();
    StartWindow();
    PlaybackPart().UseSoundOutput(std::make_unique<FakeSoundOutput>(device));
    Select("tone.aiff");
    SeekSlider& slider = *Find<SeekSlider>("seekSlider");
    ASSERT_FALSE(slider.isHidden());
    // The slider counts milliseconds.
    EXPECT_EQ(slider.maximum(), 50);
    Click("playButton");
    // The position is in seconds. The slider takes it up at the next Tick, as 25, and the status
    // shows it to two decimals as 0:00.02.
    device->position = 0.025;
    Tick();
    EXPECT_EQ(slider.value(), 25);
    EXPECT_TRUE(StatusText().endsWith("0:00.02 of 0:00.05")) << StatusText().toStdString();
    slider.setValue(40);  // moved while playing: the sound goes on from there
    // 40 ms at 8000 frames a second is frame 320; 10 ms, below, is frame 80.
    EXPECT_EQ(device->firstFrame, 320);
    Click("stopButton");
    slider.setValue(10);  // moved while stopped: the next play starts there
    Click("playButton");
    EXPECT_EQ(device->firstFrame, 80);
}

TEST_F(ExtrasTest, PicturesLargerThanThePanelAreFittedAndScrollWhenZoomed) {
    // 384 x 288, as the console's larger IMAG pictures.
    Bytes imag = Join({Bytes{'I', 'M', 'A', 'G'}, Be32(16), Be32(384), Be32(288), Bytes{'P', 'D', 'A', 'T'},
                       Be32(8 + 384 * 288 * 2)});
    // Adds the 221184 bytes of pixels, two for each, that the PDAT length announces beyond its own
    // 8 header bytes.
    imag.resize(imag.size() + 384 * 288 * 2, 0x42);
    dir_.Write("big.img", imag);
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("big.img");
    PicturePanel& panel = *Panel();
    EXPECT_TRUE(panel.CurrentZoom().fit);
    EXPECT_TRUE(Action("fitAction")->isChecked());
    // Both directions agree: 320 / 384 and 240 / 288 are the same scale, so neither needs
    // scrolling.
    EXPECT_DOUBLE_EQ(panel.Scale(), 320.0 / 384);
    EXPECT_FALSE(panel.horizontalScrollBar()->isVisible());
    // Fitted, a small picture grows by a whole scale: 2 x 2 in 320 x 240 is 120x.
    Select("tiny.img");
    EXPECT_DOUBLE_EQ(panel.Scale(), 120.0);
    Select("big.img");
    Action("zoom2Action")->trigger();  // 2x
    // Lets pending layout work run before the scroll bars are examined.
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(panel.verticalScrollBar()->isVisible());
    // At 2x the picture is 768 wide; the bar's range is the part that does not fit in the
    // viewport.
    EXPECT_EQ(panel.horizontalScrollBar()->maximum(), 768 - panel.viewport()->width());
    // Dragging moves the picture with the pointer.
    QTest::mousePress(panel.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    // A move event names no button of its own; the held left button is passed separately. The
    // pointer goes 40 left and 30 up, so the offset grows from 0, 0 to 40, 30.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 70), panel.viewport()->mapToGlobal(QPointF(60, 70)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.viewport(), &move);
    EXPECT_EQ(panel.ScrollOffset(), QPoint(40, 30));
    QTest::mouseRelease(panel.viewport(), Qt::LeftButton, {}, QPoint(60, 70));
    // Ctrl+wheel zooms with the point under the pointer kept there.
    const QPoint at(50, 50);
    // The picture point under the pointer: (40 + 50) / 2 = 45 across and (30 + 50) / 2 = 40 down.
    // To keep it there at 3x, the offset must become 85, 70.
    const QPointF before = QPointF(panel.ScrollOffset() + at) / panel.Scale();
    // 120 is one notch of a common wheel, here one zoom step from 2x to 3x.
    QWheelEvent wheel(at, panel.viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(panel.viewport(), &wheel);
    EXPECT_EQ(panel.CurrentZoom(), (Zoom{false, 3}));
    const QPointF after = QPointF(panel.ScrollOffset() + at) / panel.Scale();
    // Half a picture pixel is allowed because scroll bars hold whole numbers.
    EXPECT_NEAR(after.x(), before.x(), 0.5);
    EXPECT_NEAR(after.y(), before.y(), 0.5);
}

}  // namespace
}  // namespace tarnwick::testing
