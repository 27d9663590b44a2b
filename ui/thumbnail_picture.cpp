#include "ui/thumbnail_picture.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/big_listing.h"
#include "audio/waveform.h"
#include "core/display.h"
#include "disc/disc_image.h"
#include "disc/entry_name.h"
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

// How the pixels of a side reduced from `from` pixels to `to` take their colour: output pixel i
// adds up `count` source pixels from first[i], each weighted by how much of it the output pixel
// covers, in units where a source pixel is `to` wide and an output pixel `from` wide. A span
// narrower than `count` ends in weights of 0, so that every span takes the same steps.
struct Taps {
    int count = 1;
    std::vector<int> first;
    std::vector<double> weights;  // `count` for each output pixel
};

Taps TapsFor(int from, int to) {
    Taps taps;
    const auto span = [from, to](int i) {
        const int64_t start = int64_t{i} * from;
        return std::pair{start / to, (start + from - 1) / to};
    };
    for (int i = 0; i < to; ++i) taps.count = std::max(taps.count, static_cast<int>(span(i).second - span(i).first + 1));
    taps.first.resize(static_cast<std::size_t>(to));
    taps.weights.resize(static_cast<std::size_t>(to) * taps.count);
    for (int i = 0; i < to; ++i) {
        const auto [first, last] = span(i);
        taps.first[static_cast<std::size_t>(i)] = static_cast<int>(first);
        const int64_t start = int64_t{i} * from, end = start + from;
        for (int64_t pixel = first; pixel <= last; ++pixel)
            taps.weights[static_cast<std::size_t>(i * taps.count + (pixel - first))] =
                double(std::min((pixel + 1) * to, end) - std::max(pixel * to, start));
    }
    return taps;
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

// An output row from the column sums of its source rows, `unit` being one over the sum of all
// weights.
void StoreAcross(const float* red, const float* green, const float* blue, const Taps& across, double unit,
                 uint32_t* out) {
    const double* weight = across.weights.data();
    for (const int first : across.first) {
        double sum[3] = {};
        for (int tap = 0; tap < across.count; ++tap, ++weight) {
            sum[0] += *weight * red[first + tap];
            sum[1] += *weight * green[first + tap];
            sum[2] += *weight * blue[first + tap];
        }
        const auto channel = [unit](double value) { return static_cast<uint32_t>(value * unit + 0.5); };
        *out++ = 0xFF000000u | channel(sum[0]) << 16 | channel(sum[1]) << 8 | channel(sum[2]);
    }
}

// `size` reduced to `fitted`, each output pixel the exact average of the source area it covers.
// `fill(y, row)` writes the bitmap's row y; rows are asked for once each, top to bottom.
template <typename Fill>
QImage Reduced(QSize size, QSize fitted, Fill fill) {
    const int width = size.width();
    const Taps across = TapsFor(width, fitted.width()), down = TapsFor(size.height(), fitted.height());
    const int padded = (width + kLanes - 1) / kLanes * kLanes;
    // The padding counts as drawn black, in columns read with a weight of 0 if at all.
    std::vector<uint32_t> line(static_cast<std::size_t>(padded));
    const auto columns = static_cast<std::size_t>(std::max(padded, width + across.count));
    std::vector<float> sums(3 * columns);
    float* const red = sums.data();
    float* const green = red + columns;
    float* const blue = green + columns;
    const double unit = 1.0 / (double(width) * size.height());
    QImage out(fitted, QImage::Format_RGB32);
    int filled = -1;  // the source row in `line`: a row split between two output rows is read once
    for (int y = 0; y < fitted.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int tap = 0; tap < down.count; ++tap) {
            const double weight = down.weights[static_cast<std::size_t>(y * down.count + tap)];
            const int row = down.first[static_cast<std::size_t>(y)] + tap;
            if (weight == 0) continue;
            if (row != filled) fill(row, line.data());
            filled = row;
            AddRow(line.data(), padded, row, static_cast<float>(weight), red, green, blue);
        }
        StoreAcross(red, green, blue, across, unit, reinterpret_cast<uint32_t*>(out.scanLine(y)));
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

Thumbnail DiscImageThumbnail(const std::string& path) {
    const Result<std::shared_ptr<DiscImage>> image = DiscImage::Open(path);
    if (!image)
        return {ThumbnailState::Failed, {}, Translated(QT_TRANSLATE_NOOP("Thumbnails", "failed")),
                QString::fromStdString(image.error().cause)};
    return {ThumbnailState::Disc, {},
            Translated(QT_TRANSLATE_NOOP("Thumbnails", "3DO disc image · %1"))
                .arg(QString::fromStdString(ShownEntryName((*image)->Label().identifier))),
            {}};
}

Thumbnail DecodeThumbnail(const Result<std::shared_ptr<ByteSource>>& source, QSize box) {
    const QString failed = Translated(QT_TRANSLATE_NOOP("Thumbnails", "failed"));
    if (!source) return {ThumbnailState::Failed, {}, failed, QString::fromStdString(source.error().cause)};
    Result<LoadedFile> loaded = LoadPictureOrSound(*source);
    if (loaded && loaded->sound) {
        const QString kind = QString::fromStdString(DescribeSound(*loaded->sound));
        if (Result<Picture> waveform = DrawWaveform(*loaded->sound, box.width(), box.height()))
            return Pictured(ThumbnailState::Sound, *waveform, kind, box);
    } else if (loaded) {
        Thumbnail shown = Pictured(ThumbnailState::Picture, loaded->shown(), PictureKind(*loaded), box);
        // Frames cut off by the end of the file: the first is shown, with the failure mark.
        if (std::optional<Error> cut = loaded->frames ? loaded->frames->CutShort() : std::nullopt) {
            cut->file.clear();  // the cell names the file
            shown.state = ThumbnailState::Failed;
            shown.detail = QString::fromStdString(cut->Message());
        }
        return shown;
    }
    Result<BigListing> archive = BigListing::Open(**source);
    if (archive) {
        // English has no plural form of its own without a translation loaded.
        const int members = archive->Count() - 1;
        const QString kind = members == 1
                                 ? Translated(QT_TRANSLATE_NOOP("Thumbnails", "BIG archive · 1 member"))
                                 : Translated(QT_TRANSLATE_N_NOOP("Thumbnails", "BIG archive · %n members"), members);
        return {ThumbnailState::Archive, {}, kind, {}};
    }
    // The first reader that recognised the file tells why it refused it.
    for (const Error* refusal : {loaded ? nullptr : &loaded.error(), &archive.error()}) {
        if (refusal && refusal->code != ErrorCode::NotThisKind)
            return {ThumbnailState::Failed, {}, failed, QString::fromStdString(refusal->cause)};
    }
    return {ThumbnailState::Unknown, {}, Translated(QT_TRANSLATE_NOOP("Thumbnails", "not a 3DO resource")), {}};
}

}  // namespace tarnwick
