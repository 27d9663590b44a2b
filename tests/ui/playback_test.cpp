// Stepping through and playing stream frames, and writing them as numbered BMP files.

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/bmp.h"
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
        ASSERT_NE(window_->openStream(), nullptr);
    }
    FilmPlayback& Playback() { return window_->openStream()->playback(); }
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
        for (int tick = 1; tick <= 100 && Playback().playing; ++tick) {
            const int32_t before = Playback().framesPlayed;
            window_->onTick();
            if (Playback().framesPlayed != before && Playback().playing) advanced.push_back(tick);
        }
        return advanced;
    }
};

TEST_F(PlaybackTest, StepShowsTheNextFrameAndAnShdrChunkRepeatsTheCurrentOne) {
    StartMovie({1, -1, 1, 1}, 3);
    const std::vector<uint32_t> first = PanelWords();
    EXPECT_EQ(first, Grey(0));
    window_->framesToBmpCheck->setChecked(true);
    window_->stepButton->click();  // meets the "SHDR" chunk
    EXPECT_EQ(PanelWords(), first);
    window_->stepButton->click();
    const std::vector<uint32_t> second = PanelWords();
    EXPECT_EQ(second, Grey(1));

    const std::string movie = Path("movie");
    EXPECT_EQ(ReadAll(movie + "_fr_0.bmp"), EncodeBmp(kWidth, kHeight, first.data()));
    EXPECT_EQ(ReadAll(movie + "_fr_1.bmp"), EncodeBmp(kWidth, kHeight, second.data()));
    EXPECT_EQ(frameFileCounter, 2);
    EXPECT_FALSE(Playback().playing);
}

TEST_F(PlaybackTest, FrameFilesAreNumberedAcrossStepsAndTicksAndRestartOnSelection) {
    dir_.Write("other", {0});
    StartMovie({1, 1, 1}, 3);
    window_->framesToBmpCheck->setChecked(true);
    window_->noDelayCheck->setChecked(true);
    window_->stepButton->click();
    window_->playButton->click();
    window_->onTick();
    const std::string movie = Path("movie");
    EXPECT_TRUE(std::filesystem::exists(movie + "_fr_0.bmp"));
    EXPECT_EQ(ReadAll(movie + "fr1.bmp"), EncodeBmp(kWidth, kHeight, Grey(2).data()));
    EXPECT_EQ(PanelWords(), Grey(2));  // the tick drew the frame into the panel too
    EXPECT_EQ(frameFileCounter, 2);

    Select("other");
    Select("movie");
    EXPECT_EQ(frameFileCounter, 0);
    window_->stepButton->click();
    EXPECT_EQ(frameFileCounter, 1);
}

TEST_F(PlaybackTest, TicksWaitOutEachFramesDurationThenStopAtTheFrameCount) {
    StartMovie({3, 1, 2}, 3);
    window_->playButton->click();
    // Frame 0 stays 3 ticks, frame 1 one tick, frame 2 two ticks; the third advance runs
    // off the end (the picture stays), and the next due tick ends the run.
    EXPECT_EQ(PlayToTheEnd(), (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(Playback().framesPlayed, 0);
    EXPECT_TRUE(window_->picturePanel->isHidden());
    window_->onTick();
    EXPECT_FALSE(window_->picturePanel->isHidden());

    // Another run continues from where the last one stopped: the wrap brings frame 0 back.
    window_->noDelayCheck->setChecked(true);
    window_->playButton->click();
    window_->onTick();
    EXPECT_EQ(Words(offscreenBitmap), Grey(0));
}

TEST_F(PlaybackTest, NoDelayAdvancesOnEveryTickAndXStopsAtOnce) {
    StartMovie({5, 5, 5}, 3);
    window_->noDelayCheck->setChecked(true);
    window_->playButton->click();
    window_->onTick();
    EXPECT_EQ(Playback().framesPlayed, 1);
    EXPECT_EQ(Words(offscreenBitmap), Grey(1));
    EXPECT_TRUE(window_->picturePanel->isHidden());
    window_->onTick();
    EXPECT_EQ(Playback().framesPlayed, 2);
    window_->stopButton->click();
    EXPECT_FALSE(Playback().playing);
    window_->onTick();
    EXPECT_FALSE(window_->picturePanel->isHidden());
    EXPECT_EQ(Playback().framesPlayed, 2);
}

TEST_F(PlaybackTest, AFrameCountOfZeroStopsAtTheFirstDueTick) {
    StartMovie({1, 1}, 0);
    const std::vector<uint32_t> shown = FrameWords();
    window_->playButton->click();
    EXPECT_EQ(PlayToTheEnd(), std::vector<int>{});
    EXPECT_FALSE(Playback().playing);
    EXPECT_EQ(FrameWords(), shown);
    EXPECT_EQ(shown, Grey(0));
}

TEST_F(PlaybackTest, PlayWithoutAStreamOnlyKeepsThePanelVisible) {
    dir_.Write("tiny.img", TinyImag());
    StartWindow();
    Select("tiny.img");
    const std::vector<uint32_t> shown = PanelWords();
    window_->playButton->click();
    window_->onTick();
    window_->stepButton->click();
    EXPECT_FALSE(window_->picturePanel->isHidden());
    EXPECT_EQ(PanelWords(), shown);
}

TEST_F(PlaybackTest, AStepAfterAFolderChangeRefillsTheEmptiedPanel) {
    WriteMovie({1, 1, 1}, 3);
    std::filesystem::create_directory(dir_.path() / "sub");
    StartWindow();
    Select("movie");
    window_->folderList->SetDirectory(QString::fromStdString(Path("sub")));
    ASSERT_TRUE(window_->picturePanel->Picture().Empty());
    window_->framesToBmpCheck->setChecked(true);
    window_->stepButton->click();
    EXPECT_EQ(PanelWords(), Grey(1));
    // With no file selected the frame file's name is relative to the listed folder.
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "sub" / "_fr_0.bmp"));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(PlaybackTest, AFrameFileThatCannotBeWrittenKeepsTheCounter) {
    WriteMovie({1, 1, 1}, 3);
    std::filesystem::create_directory(dir_.path() / "movie_fr_0.bmp");
    std::filesystem::create_directory(dir_.path() / "moviefr0.bmp");
    StartWindow();
    Select("movie");
    window_->framesToBmpCheck->setChecked(true);
    window_->stepButton->click();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.front().contains("movie_fr_0.bmp"));
    EXPECT_EQ(frameFileCounter, 0);

    window_->noDelayCheck->setChecked(true);
    window_->playButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors_.size() >= 2; }));  // the running timer's own ticks
    EXPECT_TRUE(errors_[1].contains("moviefr0.bmp"));
    EXPECT_EQ(frameFileCounter, 0);
}

}  // namespace
}  // namespace tarnwick::testing
