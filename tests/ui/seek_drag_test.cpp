// The frame slider dragged with the mouse, back and forth, over a real film: the frame shown
// and the handle end where the handle is let go.

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <filesystem>

#include "disc/opera_builder.h"
#include "stream/film_index.h"
#include "stream/film_stream.h"
#include "ui/seek_slider.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

// The pixels of the film's frame `k` (0 the first) as a walk from its start gives them, and
// how many frames the walk holds.
struct Reference {
    std::vector<uint32_t> frame;
    int32_t frames = 0;
};

std::vector<uint32_t> Pixels(const Picture& picture) {
    return {picture.pixels(), picture.pixels() + picture.pixelCount()};
}

Reference ReferenceFrame(const std::string& path, int32_t k) {
    Result<FilmIndex> index = IndexFilm(path);
    Result<FilmStream> film = FilmStream::Open(path);
    if (!index || !film) return {};
    for (int32_t shown = 0; shown < k;) {
        (void)film->Next();
        if (film->frameRead()) ++shown;
    }
    return {Pixels(film->picture()), static_cast<int32_t>(index->frames.size())};
}

class SeekDragTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const std::string path = SamplePath("NuPlayer.stream");
        if (path.empty()) GTEST_SKIP() << "no samples";
        film_ = ReadAll(path);
        reference_ = Path("reference.stream");
    }
    SeekSlider& Slider() const { return *Find<SeekSlider>("seekSlider"); }
    // Where the handle stands at `value`, in the slider's own coordinates.
    QPoint HandleAt(int value) const {
        SeekSlider& slider = Slider();
        QStyleOptionSlider option;
        option.initFrom(&slider);
        option.orientation = slider.orientation();
        option.minimum = slider.minimum();
        option.maximum = slider.maximum();
        option.sliderPosition = option.sliderValue = value;
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) const {
        QMouseEvent event(type, at, Slider().mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&Slider(), &event);
    }
    // Grabs the handle and drags it over `values` in turn, letting go at the last.
    void Drag(const std::vector<int>& values) const {
        Mouse(QEvent::MouseButtonPress, HandleAt(Slider().value()), Qt::LeftButton);
        for (int value : values) Mouse(QEvent::MouseMove, HandleAt(value), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, HandleAt(values.back()), Qt::NoButton);
    }
    // The handle stands near `value`, the frame under it is shown, and the status line says so.
    void ExpectShownAt(int value) {
        const int at = Slider().value();
        EXPECT_NEAR(at, value, 2);
        EXPECT_EQ(Pixels(*window_->shownPicture()), ReferenceFrame(reference_, at).frame) << "handle at " << at;
        EXPECT_TRUE(StatusText().contains(QStringLiteral("frame %1 of ").arg(at + 1))) << StatusText().toStdString();
    }

    std::vector<uint8_t> film_;
    // A copy of the film shown, read apart from the window.
    std::string reference_;
};

TEST_F(SeekDragTest, AFilmDraggedBackAndForthShowsTheFrameUnderTheHandle) {
    dir_.Write("NuPlayer.stream", film_);
    dir_.Write("reference.stream", film_);
    StartWindow();
    Select("NuPlayer.stream");
    const int last = Slider().maximum();
    ASSERT_EQ(last + 1, ReferenceFrame(reference_, 0).frames);
    Drag({last / 4, last / 2, last * 3 / 4});
    ExpectShownAt(last * 3 / 4);
    Drag({last * 5 / 8, last / 2});
    ExpectShownAt(last / 2);
    // A quick drag right and back.
    Drag({last * 9 / 10, last / 3});
    ExpectShownAt(last / 3);
    Drag({last / 10, 0});
    ExpectShownAt(0);
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(SeekDragTest, AFilmInsideAnImageDraggedBackShowsTheFrameUnderTheHandle) {
    dir_.Write("Films.iso", BuildOperaImage({OperaNode::File("NuPlayer.stream", film_)}).bytes);
    dir_.Write("reference.stream", film_);
    StartWindow();
    window_->openPath(QString::fromStdString(Path("Films.iso")) + ":/NuPlayer.stream");
    ASSERT_NE(PlaybackPart().Stream(), nullptr);
    const int last = Slider().maximum();
    Drag({last * 3 / 4, last / 2});
    ExpectShownAt(last / 2);
    Drag({last, last / 5});
    ExpectShownAt(last / 5);
}

TEST_F(SeekDragTest, AStreamCutShortIsDraggedOnlyOverTheFramesItHolds) {
    const std::vector<uint8_t> cut(film_.begin(), film_.begin() + static_cast<std::ptrdiff_t>(film_.size() / 5));
    film_ = cut;
    dir_.Write("cut.stream", film_);
    dir_.Write("reference.stream", film_);
    StartWindow();
    Select("cut.stream");
    const int32_t held = ReferenceFrame(reference_, 0).frames;
    ASSERT_GT(held, 2);
    EXPECT_EQ(Slider().maximum(), held - 1);
    Drag({Slider().maximum()});
    ExpectShownAt(held - 1);
    Drag({held / 2});
    ExpectShownAt(held / 2);
}

}  // namespace
}  // namespace tarnwick::testing
