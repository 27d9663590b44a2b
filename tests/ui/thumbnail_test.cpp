// The thumbnail grid: what each kind of file looks like, decoding on other threads in the
// order the user needs, and the grid in the window beside the file list.

#include <QAction>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <condition_variable>
#include <cmath>
#include <mutex>
#include <random>

#include "archive/big_builder.h"
#include "audio/sound_builder.h"
#include "formats/cel_builder.h"
#include "stream/cinepak_frames.h"
#include "stream/stream_builder.h"
#include "ui/file_list.h"
#include "ui/picture_panel.h"
#include "ui/thumbnail_decoder.h"
#include "ui/thumbnail_model.h"
#include "ui/thumbnail_picture.h"
#include "ui/thumbnail_view.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

// Checks thumbnails from the bottom up: the picture made from one file, the scaling of a bitmap,
// the threaded decoder's queue, the model that hands results to rows, and the grid in the window.
// The lower tests call the decoding and scaling functions directly and compare states, sizes and
// pixels. The decoder and model tests put HeldDecode in place of real decoding, so that a chosen
// file stays unfinished while the queue or folder changes. Results arrive from other threads, so
// these tests poll with the QTRY macros instead of checking at once. The grid tests use real files
// and real decoding again.
constexpr QRgb kRed = 0xFFF80000, kGreen = 0xFF00F800, kBlue = 0xFF0000F8, kBlack = 0xFF000000;

// A 32-bit bitmap of `size` whose every word is `word`, the fourth byte as given.
QImage Bitmap(QSize size, uint32_t word) {
    // The words go in through scanLine because the fourth byte matters here: 0xFF there marks a
    // pixel as undrawn, and setting colours through QImage would not keep the caller's value.
    QImage bitmap(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bitmap.scanLine(y));
        std::fill(row, row + size.width(), word);
    }
    return bitmap;
}

// 800 samples at 8000 Hz last 0.1 s, the length expected in the kind text below.
Bytes Tone() {
    return AiffFile("AIFF", {CommChunk(1, 800, 16, Extended(8000)), SsndChunk(Pcm16Bytes(std::vector<int16_t>(800, 9000)))});
}

// A decode that a test lets finish when it chooses: files whose name starts with "hold"
// wait for Release(); every file decoded is written down in order.
class HeldDecode {
public:
    // The function returned keeps a pointer to this object and runs on the decoder's threads, so a
    // HeldDecode has to be declared before the decoder or model that uses it and so outlive it.
    ThumbnailDecoder::DecodeFunction Function() {
        return [this](const QString& path, QSize) {
            std::unique_lock lock(mutex_);
            // Written down before the wait, so WaitFor() returns while the decode is still held,
            // and Order() gives the order of starting, not of finishing.
            order_ << path;
            changed_.notify_all();
            // Only the last part of the path counts, so "hold" and "/f/hold" both wait. The wait
            // gives up the mutex, which lets other threads decode and the test call Order()
            // meanwhile.
            if (path.section('/', -1).startsWith(QLatin1String("hold")))
                changed_.wait(lock, [this] { return released_; });
            Thumbnail thumbnail;
            thumbnail.state = ThumbnailState::Picture;
            // The path in the kind lets a test tell which folder's file a thumbnail was made from.
            thumbnail.kind = QStringLiteral("made for ") + path;
            thumbnail.image = QImage(1, 1, QImage::Format_RGB32);
            return thumbnail;
        };
    }
    // Until a decode has started on `path`.
    void WaitFor(const QString& path) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return order_.contains(path); });
    }
    // The flag is never cleared: files named "hold" that start later pass straight through, and a
    // second call changes nothing.
    void Release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Returns a copy taken under the lock, since decoding threads may still be appending.
    QStringList Order() {
        const std::lock_guard lock(mutex_);
        return order_;
    }
    ~HeldDecode() { Release(); }

private:
    // Guards both order_ and released_; changed_ is signalled whenever either changes, and each
    // waiter tests its own condition again.
    std::mutex mutex_;
    std::condition_variable changed_;
    QStringList order_;
    bool released_ = false;
};

class ThumbnailPictureTest : public ::testing::Test {
protected:
    // Goes through a real file in the temporary folder, so opening the source is covered along
    // with decoding.
    Thumbnail Decode(const std::string& name, const Bytes& bytes) {
        return DecodeThumbnail(OpenFileSource(dir_.Write(name, bytes)), kThumbnailBox);
    }
    TempDir dir_;
};

TEST_F(ThumbnailPictureTest, EachKindOfFileShowsAPictureOrItsKind) {
    // Needed only for the film cut short: its header stays whole and just the first 40 bytes of
    // this frame follow.
    const Bytes grey = FilmFrame(GreyFrame(16, 8, 0x50));
    const struct {
        std::string name;
        Bytes bytes;
        ThumbnailState state;
        QString kind;
        // Small pictures grow by the largest whole factor that fits 96 x 72. For 2 x 2 that is the
        // smaller of 48 and 36, giving 72 x 72; for 2 x 1 it is 48, giving 96 x 48.
        QSize size;  // of the picture, 0 x 0 without one
    } cases[] = {
        {"tiny.imag", TinyImag(), ThumbnailState::Picture, "IMAG · 2 × 2 · 16 bits per pixel", {72, 72}},
        {"red.cel", RedBlueCel(), ThumbnailState::Picture, "CEL · 2 × 1 · 16 bits per pixel · uncoded, unpacked", {96, 48}},
        // The first frame of a film, six times as large.
        {"film", Join({FilmHeader(16, 8, 2), FilmFrame(GreyFrame(16, 8, 0x50)), FilmFrame(GreyFrame(16, 8, 0x90))}),
         ThumbnailState::Picture, "Stream · 16 × 8 · 24 bits per pixel · Cinepak", {96, 48}},
        // A waveform drawn at the thumbnail's size.
        {"tone.aiff", Tone(), ThumbnailState::Sound, "16-bit 8000 Hz mono, 0.1 s", {96, 72}},
        {"DATA.BIG", BigArchive({Pattern(10, 1), Pattern(3, 2)}), ThumbnailState::Archive, "BIG archive · 2 members", {0, 0}},
        {"notes.txt", Bytes(300, 'x'), ThumbnailState::Unknown, "not a 3DO resource", {0, 0}},
        {"empty", {}, ThumbnailState::Unknown, "not a 3DO resource", {0, 0}},
        // A film whose first frame ends early, a sound file without its format chunk.
        {"cut film", Join({FilmHeader(16, 8, 1), Bytes(grey.begin(), grey.begin() + 40)}), ThumbnailState::Failed,
         "failed", {0, 0}},
        {"cut.aiff", AiffFile("AIFF", {SsndChunk(Pcm16Bytes({1, 2}))}), ThumbnailState::Failed, "failed", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Thumbnail thumbnail = Decode(c.name, c.bytes);
        EXPECT_EQ(thumbnail.state, c.state);
        EXPECT_EQ(thumbnail.kind.toStdString(), c.kind.toStdString());
        EXPECT_EQ(thumbnail.image.size(), c.size);
        // A detail text has to be there for a failed file and for no other state.
        EXPECT_EQ(thumbnail.detail.isEmpty(), c.state != ThumbnailState::Failed) << thumbnail.detail.toStdString();
    }
    const QImage film = Decode("film", Join({FilmHeader(16, 8, 1), FilmFrame(GreyFrame(16, 8, 0x50))})).image;
    // The opposite corners are checked, so the single grey must fill the whole enlarged frame.
    EXPECT_EQ(film.pixel(0, 0), qRgb(0x50, 0x50, 0x50));
    EXPECT_EQ(film.pixel(95, 47), qRgb(0x50, 0x50, 0x50));
}

TEST_F(ThumbnailPictureTest, SamplesCutShortShowTheFailureMark) {
    // Cut inside the control block, inside the pixel chunk's header and inside the pixels; an
    // animation cut after some frames shows its first, marked.
    const struct {
        const char* name;
        std::size_t kept;
        // True where a whole frame comes before the cut. The state is Failed all the same, but the
        // thumbnail then keeps an image and a kind other than "failed".
        bool framesLeft;
    } cases[] = {
        {"Cockpit.cel", 30, false},   {"Cockpit.cel", 90, false},  {"Cockpit.cel", 400, false},
        {"PoloBalloon.CEL", 500, false}, {"Sky.img", 40, false},   {"Sky.img", 3000, false},
        {"bars_z24.imag", 150000, false}, {"globe.anim", 60, false}, {"globe.anim", 5000, false},
        {"globe.anim", 58604, true},  {"count.sanim", 14336, true},
        // Streams cut before their first frame: a streamed animation, a film.
        {"count.sanim", 2000, false}, {"NuPlayer.stream", 5000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(c.kept));
        const std::string sample = SamplePath(c.name);
        // The skip leaves the whole test, not just this case, so one missing sample ends the
        // remaining cases too.
        if (sample.empty()) GTEST_SKIP() << "no samples";
        const Bytes whole = ReadAll(sample);
        // Without this a sample no longer than the cut would be decoded whole, or the range below
        // would run past its end.
        ASSERT_LT(c.kept, whole.size());
        const Thumbnail thumbnail = Decode(c.name, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.kept)));
        EXPECT_EQ(thumbnail.state, ThumbnailState::Failed) << thumbnail.kind.toStdString();
        EXPECT_EQ(thumbnail.kind == "failed", !c.framesLeft) << thumbnail.kind.toStdString();
        EXPECT_EQ(thumbnail.image.isNull(), !c.framesLeft);
        EXPECT_TRUE(thumbnail.detail.contains(QRegularExpression("past the end|end of the file|cut short")))
            << thumbnail.detail.toStdString();
    }
}

TEST_F(ThumbnailPictureTest, SmallPicturesGrowByWholeFactorsWithSharpPixels) {
    // Red, green on top; blue, black below; 36 screen pixels each.
    const QImage shown = Decode("tiny.imag", TinyImag()).image;
    ASSERT_EQ(shown.size(), QSize(72, 72));
    // The points lie on both sides of the borders at 35 and 36, where a smoothing enlargement
    // would mix neighbouring colours.
    for (const auto& [x, y, colour] : {std::tuple{0, 0, kRed}, {35, 35, kRed}, {36, 0, kGreen}, {71, 35, kGreen},
                                       {0, 36, kBlue}, {35, 71, kBlue}, {36, 36, kBlack}, {71, 71, kBlack}})
        EXPECT_EQ(shown.pixel(x, y), colour) << x << "," << y;
}

TEST(ThumbnailImageTest, FitsTheBoxKeepingTheShape) {
    const struct {
        QSize picture, shown;
    } cases[] = {
        {{8, 8}, {72, 72}},     {{50, 50}, {50, 50}},   {{96, 72}, {96, 72}},  {{320, 240}, {96, 72}},
        {{640, 120}, {96, 18}}, {{1000, 1}, {96, 1}},   {{97, 10}, {96, 10}},  {{30, 200}, {11, 72}},
    };
    for (const auto& c : cases) {
        const QImage bitmap = Bitmap(c.picture, 0x00336699);
        const QImage shown = ThumbnailImage(bitmap, kThumbnailBox);
        EXPECT_EQ(shown.size(), c.shown) << c.picture.width() << "x" << c.picture.height();
        // An even colour must come through scaling unchanged; only the fourth byte differs, as the
        // result is opaque.
        EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), 0xFF336699u);
    }
}

TEST(ThumbnailImageTest, UndrawnPixelsShowTheCheckerboard) {
    // The left half left undrawn by a CEL: the checkerboard's first square (8 x 8, dark) and the
    // start of the second (light), six times as large.
    QImage bitmap = Bitmap({32, 8}, 0x00F80000);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) reinterpret_cast<uint32_t*>(bitmap.scanLine(y))[x] = 0xFF000000u;
    const QImage shown = ThumbnailImage(bitmap, kThumbnailBox);
    ASSERT_EQ(shown.size(), QSize(96, 24));
    // The picture grows by 3 here, so x 10, 30 and 80 come from source columns 3, 10 and 26: the
    // dark square, the light square and the drawn half. The squares are counted in source pixels
    // and grow with the picture.
    EXPECT_EQ(shown.pixel(10, 10), qRgb(0x99, 0x99, 0x99));
    EXPECT_EQ(shown.pixel(30, 10), qRgb(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(shown.pixel(80, 10), kRed);
}

// Each pixel of `shown` against the average of the area of `bitmap` it covers, worked out in
// real numbers over the pixels' overlaps; an undrawn pixel counts as the checkerboard under it.
void ExpectAreaAverages(const QImage& bitmap, const QImage& shown) {
    // Source pixels per shown pixel, often not whole. From 101 columns to 96 it is about 1.052, so
    // shown column 0 covers source column 0 and about 0.052 of column 1.
    const double sx = double(bitmap.width()) / shown.width(), sy = double(bitmap.height()) / shown.height();
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            double sum[3] = {}, covered = 0;
            // Runs over the source rows the shown pixel touches, partly covered ones included. The
            // limit to the height guards against rounding that would carry the last row past the
            // bitmap.
            for (int v = int(y * sy); v < std::min(bitmap.height(), int(std::ceil((y + 1) * sy))); ++v) {
                const double tall = std::min(v + 1.0, (y + 1) * sy) - std::max(double(v), y * sy);
                for (int u = int(x * sx); u < std::min(bitmap.width(), int(std::ceil((x + 1) * sx))); ++u) {
                    const double part = tall * (std::min(u + 1.0, (x + 1) * sx) - std::max(double(u), x * sx));
                    // Rounding can bring in a column that only touches the area's edge; it has no
                    // share in the average.
                    if (part <= 0) continue;
                    const QRgb word = reinterpret_cast<const uint32_t*>(bitmap.constScanLine(v))[u];
                    const bool undrawn = (word >> 24) == 0xFF;
                    // Squares of 8 x 8 source pixels, dark where the column and row numbers of the
                    // square add up to an even number. At u 8, v 0 the sum is 1, so the square is
                    // light.
                    const QRgb colour = undrawn ? ((u / 8 + v / 8) % 2 ? 0xCCCCCC : 0x999999) : word;
                    sum[0] += part * qRed(colour);
                    sum[1] += part * qGreen(colour);
                    sum[2] += part * qBlue(colour);
                    covered += part;
                }
            }
            const QRgb got = shown.pixel(x, y);
            // Only the largest difference is kept, so a wrong reduction is reported once for the
            // bitmap and not for every pixel.
            for (const auto& [channel, value] : {std::pair{0, qRed(got)}, {1, qGreen(got)}, {2, qBlue(got)}})
                worst = std::max(worst, std::abs(value - int(std::lround(sum[channel] / covered))));
            EXPECT_EQ(qAlpha(got), 255);
        }
    }
    // One level of difference is allowed for another way of rounding the same average.
    EXPECT_LE(worst, 1) << "reduced from " << bitmap.width() << "x" << bitmap.height();
}

TEST(ThumbnailImageTest, LargePicturesShowTheAverageOfTheAreaEachPixelCovers) {
    // Noise, so that every source pixel counts: whole factors, uneven ones, a sliver, and undrawn
    // pixels scattered through.
    const struct {
        QSize picture, shown;
        bool undrawn;
    } cases[] = {
        {{192, 144}, {96, 72}, false}, {{288, 216}, {96, 72}, false}, {{320, 240}, {96, 72}, true},
        {{101, 73}, {96, 69}, false},  {{1000, 7}, {96, 1}, false},  {{33, 500}, {5, 72}, true},
    };
    // A fixed seed, so every run tests the same noise and a failure can be repeated.
    std::mt19937 noise(7);
    for (const auto& c : cases) {
        QImage bitmap(c.picture, QImage::Format_RGB32);
        for (int y = 0; y < bitmap.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bitmap.scanLine(y));
            // Where the case asks for it, about one pixel in four is marked undrawn. The mask
            // clears the fourth byte of the others, so noise is not mistaken for that mark.
            for (int x = 0; x < bitmap.width(); ++x)
                row[x] = (c.undrawn && noise() % 4 == 0) ? 0xFF000000u : static_cast<uint32_t>(noise() & 0x00FFFFFF);
        }
        const QImage shown = ThumbnailImage(bitmap, kThumbnailBox);
        ASSERT_EQ(shown.size(), c.shown);
        ExpectAreaAverages(bitmap, shown);
    }
}

TEST(ThumbnailDecoderTest, LaterRequestsGoFirstAndNoFileTwice) {
    HeldDecode held;
    // With a single thread the order of decoding is exactly the order of the queue.
    ThumbnailDecoder decoder(kThumbnailBox, held.Function(), 1);
    QStringList delivered;
    QObject::connect(&decoder, &ThumbnailDecoder::Decoded, [&](const QList<std::pair<QString, Thumbnail>>& done) {
        // One signal may carry several thumbnails, so paths are counted and not signals.
        for (const auto& [path, thumbnail] : done) delivered << path;
    });
    decoder.Request({"hold"}, false);
    // The thread must already be busy with "hold" before more is queued, or it could take a later
    // request first.
    held.WaitFor("hold");
    decoder.Request({"a", "b", "c"}, false);
    decoder.Request({"d"}, true);
    // Requests made with true go to the front, even for a file already queued: a b c becomes d a b
    // c, then b d a c. The file being decoded and those four make the 5 outstanding.
    decoder.Request({"b"}, true);
    decoder.Request({"hold", "a"}, false);  // one being decoded, one queued: neither again
    EXPECT_EQ(decoder.Outstanding(), 5);
    held.Release();
    QTRY_COMPARE(delivered.size(), 5);
    EXPECT_EQ(held.Order(), (QStringList{"hold", "b", "d", "a", "c"}));
    EXPECT_EQ(delivered, held.Order());
    EXPECT_EQ(decoder.Outstanding(), 0);
}

TEST(ThumbnailDecoderTest, ForgottenFilesAreNotDecoded) {
    HeldDecode held;
    ThumbnailDecoder decoder(kThumbnailBox, held.Function(), 1);
    QSignalSpy spy(&decoder, &ThumbnailDecoder::Decoded);
    decoder.Request({"hold", "x", "y"}, false);
    held.WaitFor("hold");
    // Drops the queued x and y; "hold" has already started, so it still finishes and is delivered.
    decoder.Forget();
    held.Release();
    QTRY_COMPARE(spy.size(), 1);
    // Leaves time for a file wrongly kept in the queue to start before the order is read.
    QTest::qWait(50);
    EXPECT_EQ(held.Order(), QStringList{"hold"});
}

class ThumbnailModelTest : public ::testing::Test {
protected:
    // The model waits for its decoding threads as it goes.
    void TearDown() override { held_.Release(); }
    ThumbnailState State(int row) {
        return static_cast<ThumbnailState>(model_.index(row, 0).data(ThumbnailModel::StateRole).toInt());
    }
    // The model asks for the folder through a function, so assigning this member moves it to
    // another folder.
    QString folder_ = QStringLiteral("/f");
    HeldDecode held_;
    QStringListModel names_{QStringList{"a", "hold", "b"}};
    // Declared last, so it is destroyed first, while the folder and the held decode its threads
    // use still exist. Two threads let one file be held while the other goes on.
    ThumbnailModel model_{[this] { return folder_; }, kThumbnailBox, held_.Function(), nullptr, 2};
};

TEST_F(ThumbnailModelTest, RowsAnswerAtOnceAndUpdateAsTheirThumbnailsArrive) {
    model_.setSourceModel(&names_);
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    ASSERT_EQ(model_.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        // Nothing in this loop processes events: each row has to answer straight away, without
        // waiting for its decode.
        EXPECT_EQ(State(row), ThumbnailState::Pending);
        EXPECT_EQ(model_.index(row, 0).data().toString(), names_.stringList()[row]);
        EXPECT_EQ(model_.PathAt(row), "/f/" + names_.stringList()[row]);
    }
    // While one file takes its time on one thread, the others arrive and the model answers.
    QTRY_VERIFY(State(0) == ThumbnailState::Picture && State(2) == ThumbnailState::Picture);
    EXPECT_EQ(State(1), ThumbnailState::Pending);
    EXPECT_EQ(model_.index(0, 0).data(Qt::ToolTipRole).toString(), "a\nmade for /f/a");
    // One change for each of the two rows that arrived, and none for the row still held.
    EXPECT_EQ(changed.size(), 2);
    held_.Release();
    QTRY_COMPARE(State(1), ThumbnailState::Picture);
    EXPECT_EQ(model_.index(1, 0).data(ThumbnailModel::ImageRole).value<QImage>().size(), QSize(1, 1));
    EXPECT_EQ(held_.Order().size(), 3);  // each decoded once, however often it was asked for
}

TEST_F(ThumbnailModelTest, AnotherFolderStartsAfreshAndIgnoresTheLastOnesLateThumbnails) {
    model_.setSourceModel(&names_);
    EXPECT_EQ(State(1), ThumbnailState::Pending);
    // Both conditions matter: a decode for the old folder must be under way, and row 0 must have a
    // thumbnail that could wrongly survive the change.
    QTRY_VERIFY(held_.Order().contains("/f/hold") && State(0) == ThumbnailState::Picture);
    // Changed before the names, so that the folder function already answers "/g" when the list's
    // reset reaches the model.
    folder_ = QStringLiteral("/g");
    names_.setStringList({"a", "hold"});
    // The name "a" is the same in both folders, so a thumbnail remembered by name alone would show
    // up here.
    EXPECT_EQ(State(0), ThumbnailState::Pending);
    // Lets the old folder's "hold" finish as well. The kind checked below shows that its result
    // did not land in the row of the same name.
    held_.Release();
    QTRY_COMPARE(State(1), ThumbnailState::Picture);
    EXPECT_EQ(model_.index(1, 0).data(ThumbnailModel::KindRole).toString(), "made for /g/hold");
    EXPECT_EQ(held_.Order().count("/g/hold"), 1);
}

class ThumbnailGridTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Upper and lower case are mixed on purpose: in plain byte order DATA.BIG would come
        // before b.imag, while the order expected below ignores case.
        dir_.Write("b.imag", TinyImag());
        dir_.Write("A.cel", RedBlueCel());
        dir_.Write("c.aiff", Tone());
        dir_.Write("DATA.BIG", BigArchive({Pattern(10, 1)}));
        dir_.Write("notes.txt", Bytes(300, 'x'));
        StartWindow();
    }
    ThumbnailView& Grid() { return *Find<ThumbnailView>("thumbnailView"); }
    QAbstractItemModel& Cells() { return *Grid().model(); }
    ThumbnailState State(int row) {
        return static_cast<ThumbnailState>(Cells().index(row, 0).data(ThumbnailModel::StateRole).toInt());
    }
    // A row of the file list is used as a row of the grid, which relies on both keeping the same
    // order. A name not listed gives -1.
    int Row(const QString& name) { return ListedFiles().indexOf(name); }
    QPoint CellCentre(const QString& name) { return Grid().visualRect(Cells().index(Row(name), 0)).center(); }
    int GridSelection() {
        const QModelIndexList selected = Grid().selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.front().row();
    }
};

TEST_F(ThumbnailGridTest, CtrlGShowsTheFolderInTheFileListsOrderWhereThePictureStands) {
    // The shortcut is sent as a key press, which takes effect only in the active window.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(Grid().isVisible());
    EXPECT_TRUE(Action("thumbnailsAction")->isChecked());
    EXPECT_TRUE(Grid().geometry().contains(Panel()->geometry()));
    QStringList names;
    for (int row = 0; row < Cells().rowCount(); ++row) names << Cells().index(row, 0).data().toString();
    EXPECT_EQ(names, (QStringList{"A.cel", "b.imag", "c.aiff", "DATA.BIG", "notes.txt"}));
    EXPECT_EQ(names, ListedFiles());
    const ThumbnailState expected[] = {ThumbnailState::Picture, ThumbnailState::Picture, ThumbnailState::Sound,
                                       ThumbnailState::Archive, ThumbnailState::Unknown};
    // Each row is polled in turn, since the files may finish decoding in a different order.
    for (int row = 0; row < 5; ++row) QTRY_COMPARE(State(row), expected[row]);

    // A file that appears in the folder appears in the grid, in its place.
    dir_.Write("B2.cel", RedBlueCel());
    // The test asks for no refresh; the window has to notice the new file itself.
    QTRY_COMPARE(Cells().rowCount(), 6);
    // Ignoring case, "b2.cel" follows "b.imag" because a full stop sorts before a digit, so the
    // new file takes row 2.
    EXPECT_EQ(Cells().index(2, 0).data().toString(), "B2.cel");
    QTRY_COMPARE(State(2), ThumbnailState::Picture);

    QTest::keyClick(window_.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_FALSE(Grid().isVisible());
}

TEST_F(ThumbnailGridTest, ACellAndTheFileListSelectTogetherAndEnterShowsTheFileLarge) {
    Action("thumbnailsAction")->trigger();
    // Sent to the viewport because CellCentre() gives viewport coordinates. A single click selects
    // and loads the file but leaves the grid open.
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, CellCentre("b.imag"));
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("b.imag")));
    EXPECT_TRUE(Grid().isVisible());
    EXPECT_EQ(Panel()->Picture().Width(), 2);  // loaded behind the grid

    // The other direction: a choice in the file list moves the grid's selection, and the arrow key
    // then goes on from that cell.
    Select("c.aiff");
    EXPECT_EQ(GridSelection(), Row("c.aiff"));
    QTest::keyClick(Grid().viewport(), Qt::Key_Left);
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("b.imag")));

    QTest::keyClick(&Grid(), Qt::Key_Return);
    EXPECT_FALSE(Grid().isVisible());
    EXPECT_FALSE(Action("thumbnailsAction")->isChecked());
    // Red, green, blue and black, row by row, at the picture's own size and not the thumbnail's
    // enlarged one.
    EXPECT_EQ(PanelWords(), (std::vector<uint32_t>{0x00F80000, 0x0000F800, 0x000000F8, 0x00000000}));

    Action("thumbnailsAction")->trigger();
    // Opening the grid again must find the current file selected, though it was hidden in between.
    EXPECT_EQ(GridSelection(), Row("b.imag"));
    // A double click comes as a click, then the second press as a double click.
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, CellCentre("A.cel"));
    EXPECT_TRUE(Grid().isVisible());
    QTest::mouseDClick(Grid().viewport(), Qt::LeftButton, {}, CellCentre("A.cel"));
    EXPECT_FALSE(Grid().isVisible());
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("A.cel")));
    // The cel's two pixels, red then blue, show that the panel holds the file double-clicked and
    // not the earlier one.
    EXPECT_EQ(PanelWords(), (std::vector<uint32_t>{0x00F80000, 0x000000F8}));
    EXPECT_TRUE(errors_.isEmpty());
}

}  // namespace
}  // namespace tarnwick::testing
