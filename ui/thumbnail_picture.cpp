#include "ui/thumbnail_picture.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/big_listing.h"
#include "audio/sound_file.h"
#include "audio/waveform.h"
#include "core/display.h"
#include "load/loader.h"
#include "ui/checkerboard.h"
#include "ui/loaded_facts.h"
#include "ui/status_text.h"

namespace tarnwick {
namespace {

// The texts are marked where they stand, for lupdate.
QString Translated(const char* text, int count = -1) {
    return QCoreApplication::translate("Thumbnails", text, nullptr, count);
}

// Row y of a bitmap made opaque: an undrawn pixel takes the colour of the checkerboard under it.
void MakeOpaque(uint32_t* row, int width, int y) {
    for (int x = 0; x < width; ++x) row[x] = (row[x] >> 24) == 0xFF ? CheckerboardAt(x, y) : row[x] | 0xFF000000u;
}

// Where output pixel i of a side reduced from `from` pixels to `to` takes its colour, in units
// where a source pixel is `to` wide and an output pixel `from` wide: part of source pixel
// `first`, the whole of those between, part of `last` (none of it when it is `first`).
struct Span {
    int first, last;
    uint32_t firstWeight, lastWeight;
};

std::vector<Span> Spans(int from, int to) {
    std::vector<Span> spans(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
        const int64_t start = int64_t{i} * from, end = start + from;
        Span& span = spans[static_cast<std::size_t>(i)];
        span.first = static_cast<int>(start / to);
        span.last = static_cast<int>((end - 1) / to);
        span.firstWeight = static_cast<uint32_t>(std::min<int64_t>((span.first + 1) * int64_t{to}, end) - start);
        span.lastWeight = span.last == span.first ? 0 : static_cast<uint32_t>(end - int64_t{span.last} * to);
    }
    return spans;
}

// Four pixels at a time in the compiler's vector types: adding the rows up is most of the work of
// a thumbnail. Sums are kept in floats, exact while under 2^24, which is 255 times the weights of
// a picture 65,793 rows high.
using Words = uint32_t __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(16)));
constexpr int kLanes = sizeof(Words) / sizeof(uint32_t);
static_assert(kCheckerSquare % kLanes == 0, "the lanes of a step share a square");

// Red, green and blue of every pixel of row y, each `weight` times, added to a column's sums.
// Undrawn pixels count as the checkerboard under them. `padded` is the row's width rounded up to
// whole steps.
void AddRow(const uint32_t* row, int padded, int y, float weight, float* red, float* green, float* blue) {
    const auto add = [weight](float* column, Words channel) {
        Floats sum;
        std::memcpy(&sum, column, sizeof sum);
        sum += __builtin_convertvector(reinterpret_cast<Ints>(channel), Floats) * weight;
        std::memcpy(column, &sum, sizeof sum);
    };
    for (int x = 0; x < padded; x += kLanes) {
        Words words;
        std::memcpy(&words, row + x, sizeof words);
        const auto undrawn = reinterpret_cast<Words>(words >= 0xFF000000u);
        words = (undrawn & CheckerboardAt(x, y)) | (~undrawn & words);
        add(red + x, (words >> 16) & 0xFF);
        add(green + x, (words >> 8) & 0xFF);
        add(blue + x, words & 0xFF);
    }
}

struct Rgb {
    double red = 0, green = 0, blue = 0;
};

// An output row from the column sums of its source rows, weighted by `across`, `unit` being one
// over the sum of all weights. Each span's whole columns come from running totals, so that no
// branch depends on how many it has.
void StoreAcross(const float* red, const float* green, const float* blue, int width, const std::vector<Span>& across,
                 double middleWeight, double unit, std::vector<Rgb>& totals, uint32_t* out) {
    Rgb running;
    for (int x = 0; x < width; ++x) {
        totals[static_cast<std::size_t>(x)] = running;
        running.red += red[x];
        running.green += green[x];
        running.blue += blue[x];
    }
    totals[static_cast<std::size_t>(width)] = running;
    for (const Span& span : across) {
        const Rgb& start = totals[static_cast<std::size_t>(span.first + 1)];
        const Rgb& end = totals[static_cast<std::size_t>(std::max(span.last, span.first + 1))];
        const auto channel = [&](double Rgb::*total, const float* column) {
            const double sum = (end.*total - start.*total) * middleWeight + span.firstWeight * double(column[span.first]) +
                               span.lastWeight * double(column[span.last]);
            return static_cast<uint32_t>(sum * unit + 0.5);
        };
        *out++ = 0xFF000000u | channel(&Rgb::red, red) << 16 | channel(&Rgb::green, green) << 8 |
                 channel(&Rgb::blue, blue);
    }
}

// `size` reduced to `fitted`, each output pixel the exact average of the source area it covers.
// `fill(y, row)` writes the bitmap's row y; rows are asked for once each, top to bottom.
template <typename Fill>
QImage Reduced(QSize size, QSize fitted, Fill fill) {
    const int width = size.width(), height = size.height();
    const int padded = (width + kLanes - 1) / kLanes * kLanes;
    const std::vector<Span> across = Spans(width, fitted.width()), down = Spans(height, fitted.height());
    // The padding counts as drawn black, in columns no output pixel reads.
    std::vector<uint32_t> line(static_cast<std::size_t>(padded));
    std::vector<float> sums(3 * line.size());
    std::vector<Rgb> totals(static_cast<std::size_t>(width) + 1);
    float* const red = sums.data();
    float* const green = red + padded;
    float* const blue = green + padded;
    const double unit = 1.0 / (double(width) * height);
    QImage out(fitted, QImage::Format_RGB32);
    int filled = -1;  // the source row in `line`: a row split between two output rows is read once
    for (int y = 0; y < fitted.height(); ++y) {
        const Span& span = down[static_cast<std::size_t>(y)];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int row = span.first; row <= span.last; ++row) {
            if (row != filled) fill(row, line.data());
            filled = row;
            const uint32_t weight = row == span.first  ? span.firstWeight
                                    : row == span.last ? span.lastWeight
                                                       : static_cast<uint32_t>(fitted.height());
            AddRow(line.data(), padded, row, static_cast<float>(weight), red, green, blue);
        }
        StoreAcross(red, green, blue, width, across, fitted.width(), unit, totals,
                    reinterpret_cast<uint32_t*>(out.scanLine(y)));
    }
    return out;
}

// `size` enlarged `factor` times, each pixel a sharp square.
template <typename Fill>
QImage Enlarged(QSize size, int factor, Fill fill) {
    const int width = size.width();
    std::vector<uint32_t> line(static_cast<std::size_t>(width));
    QImage out(size * factor, QImage::Format_RGB32);
    const auto rowBytes = static_cast<std::size_t>(width) * factor * sizeof(uint32_t);
    for (int y = 0; y < size.height(); ++y) {
        fill(y, line.data());
        MakeOpaque(line.data(), width, y);
        auto* first = reinterpret_cast<uint32_t*>(out.scanLine(y * factor));
        for (int x = 0; x < width; ++x) std::fill_n(first + x * factor, factor, line[x]);
        for (int copy = 1; copy < factor; ++copy) std::memcpy(out.scanLine(y * factor + copy), first, rowBytes);
    }
    return out;
}

template <typename Fill>
QImage Thumbnailed(QSize size, QSize box, Fill fill) {
    if (size.isEmpty() || box.isEmpty()) return {};
    if (size.width() <= box.width() && size.height() <= box.height())
        return Enlarged(size, std::min(box.width() / size.width(), box.height() / size.height()), fill);
    const double scale = std::min(double(box.width()) / size.width(), double(box.height()) / size.height());
    // Rounded to the nearest pixel; a sliver keeps one pixel across.
    const QSize fitted(std::clamp(qRound(size.width() * scale), 1, box.width()),
                       std::clamp(qRound(size.height() * scale), 1, box.height()));
    return Reduced(size, fitted, fill);
}

Thumbnail Pictured(ThumbnailState state, const Picture& picture, QString kind, QSize box) {
    const auto fill = [&picture](int y, uint32_t* row) { PictureRowToBitmap(picture, y, row); };
    return {state, Thumbnailed(QSize(picture.width(), picture.height()), box, fill), std::move(kind), {}};
}

QString PictureKind(const LoadedFile& loaded) {
    PictureFacts facts = DescribedFacts(loaded.description);
    facts.frameCount = 0;  // a thumbnail is no position in the frames
    return StatusText(facts, {}, {});
}

}  // namespace

QImage ThumbnailImage(const QImage& bitmap, QSize box) {
    const auto fill = [&bitmap](int y, uint32_t* row) {
        std::memcpy(row, bitmap.constScanLine(y), static_cast<std::size_t>(bitmap.width()) * sizeof(uint32_t));
    };
    return Thumbnailed(bitmap.size(), box, fill);
}

Thumbnail DecodeThumbnail(const Result<std::shared_ptr<ByteSource>>& source, QSize box) {
    const QString failed = Translated(QT_TRANSLATE_NOOP("Thumbnails", "failed"));
    if (!source) return {ThumbnailState::Failed, {}, failed, QString::fromStdString(source.error().cause)};
    ByteSource& bytes = **source;
    Result<LoadedFile> loaded = LoadResourceFile(*source);
    if (loaded) {
        Thumbnail shown = Pictured(ThumbnailState::Picture, loaded->shown(), PictureKind(*loaded), box);
        // Frames cut off by the end of the file: the first is shown, with the failure mark.
        if (std::optional<Error> cut = loaded->frames ? loaded->frames->CutShort() : std::nullopt) {
            cut->file.clear();  // the cell names the file
            shown.state = ThumbnailState::Failed;
            shown.detail = QString::fromStdString(cut->Message());
        }
        return shown;
    }
    Result<Sound> sound = ReadSound(bytes);
    if (sound) {
        const QString kind = QString::fromStdString(DescribeSound(*sound));
        if (Result<Picture> waveform = DrawWaveform(*sound, box.width(), box.height()))
            return Pictured(ThumbnailState::Sound, *waveform, kind, box);
    }
    Result<BigListing> archive = BigListing::Open(bytes);
    if (archive) {
        // English has no plural form of its own without a translation loaded.
        const int members = archive->Count() - 1;
        const QString kind = members == 1
                                 ? Translated(QT_TRANSLATE_NOOP("Thumbnails", "BIG archive · 1 member"))
                                 : Translated(QT_TRANSLATE_N_NOOP("Thumbnails", "BIG archive · %n members"), members);
        return {ThumbnailState::Archive, {}, kind, {}};
    }
    // The first reader that recognised the file tells why it refused it.
    for (const Error* refusal : {&loaded.error(), sound ? nullptr : &sound.error(), &archive.error()}) {
        if (refusal && refusal->code != ErrorCode::NotThisKind)
            return {ThumbnailState::Failed, {}, failed, QString::fromStdString(refusal->cause)};
    }
    return {ThumbnailState::Unknown, {}, Translated(QT_TRANSLATE_NOOP("Thumbnails", "not a 3DO resource")), {}};
}

}  // namespace tarnwick
