// Stepping through and playing stream frames, and writing them as numbered BMP files.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "core/bmp.h"
#include "core/bytes.h"
#include "formats/cel_builder.h"
#include "service/frame_export.h"
#include "stream/animation_builder.h"
#include "stream/stream_builder.h"
#include "ui/folder_list.h"
#include "ui/picture_panel.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

constexpr int32_t kWidth = 16, kHeight = 8;

// Frame k of a movie is one grey.
uint8_t Level(int k) { return static_cast<uint8_t>(0x10 + 0x20 * k); }
std::vector<uint32_t> Grey(int k) { return std::vector<uint32_t>(kWidth * kHeight, GreyWord(Level(k))); }

class PlaybackTest : public WindowTest {
protected:
    // "movie": frames 0, 1, ... with these durations; a negative duration puts an "SHDR"
    // chunk in that place.
    void WriteMovie(const std::vector<int32_t>& durations, int32_t frameCount) {
        Bytes file = FilmHeader(kWidth, kHeight, frameCount);
        int next = 0;
        for (int32_t duration : durations) {
            const Bytes chunk = duration < 0 ? StreamChunk("SHDR", {})
                                             : FilmFrame(GreyFrame(kWidth, kHeight, Level(next++)), duration);
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
        dir_.Write("movie", file);
    }
    void StartMovie(const std::vector<int32_t>& durations, int32_t frameCount) {
        WriteMovie(durations, frameCount);
        StartWindow();
        Select("movie");
        ASSERT_NE(PlaybackPart().Stream(), nullptr);
    }
    const PlaybackController& Playback() const { return PlaybackPart().Controller(); }
    // The current frame as the bitmaps hold it.
    std::vector<uint32_t> FrameWords() const {
        const Picture& frame = *window_->shownPicture();
        std::vector<uint32_t> words(frame.pixels(), frame.pixels() + frame.pixelCount());
        for (uint32_t& word : words) word &= 0x00FFFFFFu;
        return words;
    }
    static std::vector<uint32_t> Words(const Bitmap& bitmap) {
        std::vector<uint32_t> words;
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            words.insert(words.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
        return words;
    }
    // Ticks until playback stops by itself; the numbers of the ticks that advanced.
    std::vector<int> PlayToTheEnd() {
        std::vector<int> advanced;
        for (int tick = 1; tick <= 100 && Playback().Playing(); ++tick) {
            const int32_t before = Playback().FramesPlayed();
            Tick();
            if (Playback().FramesPlayed() != before && Playback().Playing()) advanced.push_back(tick);
        }
        return advanced;
    }
};

TEST_F(PlaybackTest, StepShowsTheNextFrameAndAnShdrChunkRepeatsTheCurrentOne) {
    StartMovie({1, -1, 1, 1}, 3);
    const std::vector<uint32_t> first = PanelWords();
    EXPECT_EQ(first, Grey(0));
    Check("framesToBmpCheck")->setChecked(true);
    Click("stepButton");  // meets the "SHDR" chunk
    EXPECT_EQ(PanelWords(), first);
    Click("stepButton");
    const std::vector<uint32_t> second = PanelWords();
    EXPECT_EQ(second, Grey(1));

    const std::string movie = Path("movie");
    EXPECT_EQ(ReadAll(movie + "_fr_0.bmp"), EncodeBmp(kWidth, kHeight, first.data()));
    EXPECT_EQ(ReadAll(movie + "_fr_1.bmp"), EncodeBmp(kWidth, kHeight, second.data()));
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
}

TEST_F(PlaybackTest, FrameFilesAreNamedAsTheFramesCommandNamesThemWhetherSteppedOrPlayed) {
    dir_.Write("other", {0});
    StartMovie({1, -1, 1, 1, 1}, 4);
    ASSERT_TRUE(ExportFrames(Path("movie"), Path("cli"), BmpPictureWriter()));
    Check("framesToBmpCheck")->setChecked(true);
    Check("noDelayCheck")->setChecked(true);
    Click("stepButton");  // meets the "SHDR" chunk: still the first frame
    Click("stepButton");
    Click("playButton");
    Tick();
    Tick();
    EXPECT_EQ(PanelWords(), Grey(3));  // the tick drew the frame into the panel too
    EXPECT_TRUE(Playback().Playing());
    Click("stopButton");
    for (int k = 0; k < 4; ++k) {
        const std::string name = "_fr_" + std::to_string(k) + ".bmp";
        EXPECT_EQ(ReadAll(Path("movie" + name)), ReadAll(Path("cli" + name))) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("movie_fr_4.bmp")));

    // A file selected again starts stopped, with nothing played and the header's frame count;
    // its frame files are named by the frame shown again.
    std::filesystem::remove(Path("movie_fr_1.bmp"));
    Select("other");
    Select("movie");
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
    EXPECT_EQ(Playback().FramesPlayed(), 0);
    EXPECT_EQ(Playback().FrameLimit(), 4);
    Click("stepButton");
    Click("stepButton");
    EXPECT_EQ(ReadAll(Path("movie_fr_1.bmp")), ReadAll(Path("cli_fr_1.bmp")));
}

TEST_F(PlaybackTest, TicksWaitOutEachFramesDurationThenStopAtTheFrameCount) {
    StartMovie({3, 1, 2}, 3);
    Click("playButton");
    // Frame 0 stays 3 ticks, frame 1 one tick, frame 2 two ticks; the third advance runs
    // off the end (the picture stays), and the next due tick ends the run.
    EXPECT_EQ(PlayToTheEnd(), (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(Playback().FramesPlayed(), 0);
    EXPECT_TRUE(Panel()->isHidden());
    Tick();
    EXPECT_FALSE(Panel()->isHidden());

    // Another run continues from where the last one stopped: the wrap brings frame 0 back.
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    Tick();
    EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), Grey(0));
}

TEST_F(PlaybackTest, NoDelayAdvancesOnEveryTickAndXStopsAtOnce) {
    StartMovie({5, 5, 5}, 3);
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    Tick();
    EXPECT_EQ(Playback().FramesPlayed(), 1);
    EXPECT_EQ(Words(PlaybackPart().OffscreenBitmap()), Grey(1));
    EXPECT_TRUE(Panel()->isHidden());
    Tick();
    EXPECT_EQ(Playback().FramesPlayed(), 2);
    Click("stopButton");
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
    Tick();
    EXPECT_FALSE(Panel()->isHidden());
    EXPECT_EQ(Playback().FramesPlayed(), 2);
}

TEST_F(PlaybackTest, WhenARunStopsThePanelKeepsTheLastFramePlayed) {
    StartMovie({5, 5, 5, 5}, 4);
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    Tick();
    Tick();
    Click("stopButton");
    EXPECT_EQ(PanelWords(), Grey(2));
    Tick();
    EXPECT_FALSE(Panel()->isHidden());
    EXPECT_EQ(PanelWords(), Grey(2));
    Click("stepButton");  // goes on from there
    EXPECT_EQ(PanelWords(), Grey(3));
    Click("stopButton");  // a step's frame stays too
    EXPECT_EQ(PanelWords(), Grey(3));

    // A run that ends by itself: "X" left the count at 2, so two more advances end it, the
    // first meeting the header as the walk wraps, the second bringing frame 0.
    ASSERT_EQ(Playback().FramesPlayed(), 2);
    Click("playButton");
    EXPECT_EQ(PlayToTheEnd(), (std::vector<int>{1, 2}));
    EXPECT_EQ(PanelWords(), Grey(0));
}

TEST_F(PlaybackTest, AFrameCountOfZeroStopsAtTheFirstDueTick) {
    StartMovie({1, 1}, 0);
    const std::vector<uint32_t> shown = FrameWords();
    Click("playButton");
    EXPECT_EQ(PlayToTheEnd(), std::vector<int>{});
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
    EXPECT_EQ(FrameWords(), shown);
    EXPECT_EQ(shown, Grey(0));
}

TEST_F(PlaybackTest, PlayWithoutAStreamOnlyKeepsThePanelVisible) {
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("tiny.img");
    const std::vector<uint32_t> shown = PanelWords();
    Click("playButton");
    Tick();
    Click("stepButton");
    EXPECT_FALSE(Panel()->isHidden());
    EXPECT_EQ(PanelWords(), shown);
}

TEST_F(PlaybackTest, AStepAfterAFolderChangeRefillsTheEmptiedPanel) {
    WriteMovie({1, 1, 1}, 3);
    std::filesystem::create_directory(dir_.path() / "sub");
    StartWindow();
    Select("movie");
    Folders()->SetDirectory(QString::fromStdString(Path("sub")));
    ASSERT_TRUE(Panel()->Picture().Empty());
    Check("framesToBmpCheck")->setChecked(true);
    Click("stepButton");
    EXPECT_EQ(PanelWords(), Grey(1));
    // With no file selected the frame file's name is relative to the listed folder.
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "sub" / "_fr_1.bmp"));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(PlaybackTest, AFrameFileThatCannotBeWrittenIsToldAndPlaybackGoesOn) {
    WriteMovie({1, 1, 1}, 3);
    std::filesystem::create_directory(dir_.path() / "movie_fr_1.bmp");
    std::filesystem::create_directory(dir_.path() / "movie_fr_2.bmp");
    StartWindow();
    Select("movie");
    Check("framesToBmpCheck")->setChecked(true);
    Click("stepButton");
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.front().contains("movie_fr_1.bmp"));
    EXPECT_EQ(PanelWords(), Grey(1));

    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors_.size() >= 2; }));  // the running timer's own ticks
    EXPECT_TRUE(errors_[1].contains("movie_fr_2.bmp"));
}

}  // namespace
}  // namespace tarnwick::testing

namespace tarnwick::testing {
namespace {

// An ANIM of 1 x 1 uncoded 16-bit frames with these pixel data, 3/60 s (five ticks) each.
Bytes AnimOf(const std::vector<Bytes>& frames, uint32_t flags) {
    Bytes file = Join({StreamChunk("ANIM", Join({Be32(0), Be32(1), Be32(static_cast<uint32_t>(frames.size())), Be32(3),
                                                 Be32(0), Be32(0)}))});
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (k == 0) {
            CelSpec spec;
            spec.width = spec.height = 1;
            spec.flags = kPreambleInCcb | flags;
            spec.pre0 = DepthCode(16) | kUncoded;
            spec.pixels = frames[k];
            file = Join({file, BuildCel(spec)});
        } else {
            file = Join({file, StreamChunk("PDAT", frames[k])});
        }
    }
    return file;
}

// Unpacked frames in these colours.
Bytes Anim(const std::vector<uint16_t>& colours) {
    std::vector<Bytes> frames;
    for (uint16_t colour : colours)
        frames.push_back({static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour), 0, 0, 0, 0, 0, 0});
    return AnimOf(frames, 0);
}

// Packed frames in these colours; a frame without one leaves its pixel undrawn.
Bytes PackedAnim(const std::vector<std::optional<uint16_t>>& colours) {
    std::vector<Bytes> frames;
    for (const std::optional<uint16_t>& colour : colours) {
        AppendPackedRow(frames.emplace_back(), 16, colour ? std::vector<uint32_t>{*colour} : std::vector<uint32_t>{});
    }
    return AnimOf(frames, kPacked);
}

class AnimPlaybackTest : public WindowTest {
protected:
    uint32_t Shown() const { return window_->shownPicture()->pixels()[0]; }
};

TEST_F(AnimPlaybackTest, AnAnimStepsAndPlaysAtItsOwnPace) {
    dir_.Write("spin.anim", Anim({0x7C00, 0x03E0, 0x001F}));
    StartWindow();
    Select("spin.anim");
    ASSERT_NE(PlaybackPart().Frames(), nullptr);
    EXPECT_EQ(PlaybackPart().Stream(), nullptr);
    EXPECT_EQ(Shown(), Rgb555To888(0x7C00));  // the first frame on selection
    Check("framesToBmpCheck")->setChecked(true);
    Click("stepButton");
    EXPECT_EQ(Shown(), Rgb555To888(0x03E0));
    EXPECT_TRUE(std::filesystem::exists(Path("spin.anim") + "_fr_1.bmp"));

    // Three frames a run, each staying five ticks.
    const PlaybackController& playback = PlaybackPart().Controller();
    EXPECT_EQ(playback.FrameLimit(), 3);
    Check("framesToBmpCheck")->setChecked(false);
    Click("playButton");
    std::vector<int> advanced;
    for (int tick = 1; tick <= 40 && playback.Playing(); ++tick) {
        const int32_t before = playback.FramesPlayed();
        Tick();
        if (playback.FramesPlayed() != before && playback.Playing()) advanced.push_back(tick);
    }
    // From the second frame a run goes on to the last and ends there.
    EXPECT_EQ(advanced, (std::vector<int>{5}));
    EXPECT_FALSE(playback.Playing());
    EXPECT_EQ(Shown(), Rgb555To888(0x001F));
    // From the last frame, which has had its time, a run starts over at once and plays every
    // frame once, ending on the last.
    advanced.clear();
    Click("playButton");
    for (int tick = 1; tick <= 40 && playback.Playing(); ++tick) {
        const int32_t before = playback.FramesPlayed();
        Tick();
        if (playback.FramesPlayed() != before && playback.Playing()) advanced.push_back(tick);
    }
    EXPECT_EQ(advanced, (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(Shown(), Rgb555To888(0x001F));
}

TEST_F(AnimPlaybackTest, WithLoopARunAtTheFramesOwnPaceStartsOverFromTheFirst) {
    dir_.Write("spin.anim", Anim({0x7C00, 0x03E0, 0x001F}));
    StartWindow();
    Select("spin.anim");
    Check("loopCheck")->setChecked(true);
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    std::vector<uint32_t> shown;
    for (int tick = 0; tick < 7; ++tick) {
        Tick();
        shown.push_back(Shown());
    }
    EXPECT_TRUE(PlaybackPart().Controller().Playing());
    const uint32_t red = Rgb555To888(0x7C00), green = Rgb555To888(0x03E0), blue = Rgb555To888(0x001F);
    // The tick after the last frame ends the run and starts it over; the next shows the first frame.
    EXPECT_EQ(shown, (std::vector<uint32_t>{green, blue, blue, red, green, blue, blue}));
    Check("loopCheck")->setChecked(false);
    for (int tick = 0; tick < 5; ++tick) Tick();
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
}

TEST_F(AnimPlaybackTest, UndrawnPixelsShowTheCheckerboardOnEveryFrameStepsAndRuns) {
    // The first and third frames draw nothing.
    dir_.Write("holes.anim", PackedAnim({std::nullopt, 0x7C00, std::nullopt}));
    StartWindow();
    Select("holes.anim");
    Action("zoom8Action")->trigger();
    ASSERT_TRUE(Action("showUndrawnAction")->isChecked());
    const QRgb board = qRgb(0x99, 0x99, 0x99), red = qRgb(0xF8, 0, 0);
    // The frame's one pixel, 8 x 8 on screen, in the panel or where the hidden panel sits.
    const auto shown = [&] {
        const QImage area = window_->centralWidget()->grab().toImage();
        return area.pixel(Panel()->geometry().topLeft() + QPoint(3, 3));
    };
    EXPECT_EQ(shown(), board);
    Click("stepButton");
    EXPECT_EQ(shown(), red);
    Click("stepButton");
    EXPECT_EQ(shown(), board);

    // A run from the first frame: red, then the undrawn last frame, where the run ends.
    Action("firstFrameAction")->trigger();
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    Tick();
    ASSERT_TRUE(PlaybackPart().Controller().Playing());
    EXPECT_EQ(shown(), red);
    Tick();
    EXPECT_EQ(shown(), board);
    for (int tick = 0; tick < 5 && PlaybackPart().Controller().Playing(); ++tick) Tick();
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
    Tick();  // the panel is back, keeping the last frame played
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_EQ(shown(), board);
    EXPECT_TRUE(errors_.isEmpty());
}

// Channel 3 comes first in the file with red then blue; channel 0 sends green, white and black.
TEST_F(AnimPlaybackTest, AStreamedAnimationsChannelIsChosenInChannelOrderStepsPlaysAndWritesItsFrames) {
    dir_.Write("two.sanim", Join({SanmCcb(0, 3), SanmFrameChunk(0, 3, 0x7C00), SanmCcb(0, 0, 2),
                                  SanmFrameChunk(0, 0, 0x03E0, 0, 2), SanmFrameChunk(24, 3, 0x001F),
                                  SanmFrameChunk(24, 0, 0x7FFF, 0, 2), SanmFrameChunk(48, 0, 0x0000, 0, 2)}));
    dir_.Write("spin.anim", Anim({0x7C00, 0x03E0}));
    StartWindow();
    Select("spin.anim");
    EXPECT_TRUE(Find<QComboBox>("channelSelector")->isHidden());
    Select("two.sanim");
    QComboBox& selector = *Find<QComboBox>("channelSelector");
    ASSERT_FALSE(selector.isHidden());
    ASSERT_EQ(selector.count(), 2);
    EXPECT_EQ(selector.itemText(0), "Channel 0");
    EXPECT_EQ(selector.itemText(1), "Channel 3");
    EXPECT_EQ(selector.currentIndex(), 1);
    EXPECT_EQ(Shown(), Rgb555To888(0x7C00));
    EXPECT_TRUE(StatusText().startsWith("SANM · channel 3 · 1 × 1")) << StatusText().toStdString();
    // It stands in free room: no other part of the window at its first size overlaps it.
    for (QWidget* part : window_->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (part != &selector) {
            EXPECT_FALSE(part->geometry().intersects(selector.geometry())) << part->metaObject()->className();
        }

    selector.setCurrentIndex(0);
    EXPECT_EQ(Shown(), Rgb555To888(0x03E0));
    EXPECT_EQ(window_->shownPicture()->width(), 2);
    EXPECT_EQ(PlaybackPart().Frames()->FrameCount(), 3u);
    EXPECT_TRUE(StatusText().startsWith("SANM · channel 0 · 2 × 1 · 16 bits per pixel · frame 1 of 3"))
        << StatusText().toStdString();
    Check("framesToBmpCheck")->setChecked(true);
    Click("stepButton");
    EXPECT_EQ(Shown(), Rgb555To888(0x7FFF));
    Check("noDelayCheck")->setChecked(true);
    Click("playButton");
    Tick();
    EXPECT_EQ(Shown(), Rgb555To888(0x0000));
    EXPECT_TRUE(StatusText().contains("frame 3 of 3"));
    // Named as the frames command names a channel's frames.
    ASSERT_TRUE(ExportFrames(Path("two.sanim"), Path("cli"), BmpPictureWriter()));
    for (const char* name : {"_0_fr_1.bmp", "_0_fr_2.bmp"})
        EXPECT_EQ(ReadAll(Path("two.sanim") + name), ReadAll(Path("cli") + name)) << name;
    Check("framesToBmpCheck")->setChecked(false);

    // Back on the first channel, from its first frame.
    selector.setCurrentIndex(1);
    EXPECT_FALSE(PlaybackPart().Controller().Playing());
    EXPECT_EQ(Shown(), Rgb555To888(0x7C00));
    Click("stepButton");
    EXPECT_EQ(Shown(), Rgb555To888(0x001F));
    EXPECT_TRUE(errors_.isEmpty());
}

}  // namespace
}  // namespace tarnwick::testing
