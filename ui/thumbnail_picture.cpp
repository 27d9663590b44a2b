#include "ui/thumbnail_picture.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>

#include "archive/big_listing.h"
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

QImage BitmapOf(const Picture& picture) {
    QImage bitmap(picture.width(), picture.height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < picture.height(); ++y)
        PictureRowToBitmap(picture, y, reinterpret_cast<uint32_t*>(bitmap.scanLine(y)));
    return bitmap;
}

Thumbnail Pictured(ThumbnailState state, const Picture& picture, QString kind, QSize box) {
    return {state, ThumbnailImage(BitmapOf(picture), box), std::move(kind), {}};
}

QString PictureKind(const LoadedFile& loaded) {
    PictureFacts facts = DescribedFacts(loaded.description);
    facts.frameCount = 0;  // a thumbnail is no position in the frames
    return StatusText(facts, {}, {});
}

}  // namespace

QImage ThumbnailImage(const QImage& bitmap, QSize box) {
    if (bitmap.isNull() || box.isEmpty()) return {};
    // Most pictures have no undrawn pixel: made opaque in one pass, painted only when they do.
    QImage flat(bitmap.size(), QImage::Format_RGB32);
    bool undrawn = false;
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto* source = reinterpret_cast<const uint32_t*>(bitmap.constScanLine(y));
        auto* target = reinterpret_cast<uint32_t*>(flat.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            undrawn |= (source[x] >> 24) == 0xFF;
            target[x] = source[x] | 0xFF000000u;
        }
    }
    if (undrawn) {
        QPainter painter(&flat);
        PaintPicture(painter, bitmap, 1.0, true);
    }
    const QSize size = bitmap.size();
    if (size.width() <= box.width() && size.height() <= box.height()) {
        const int factor = std::min(box.width() / size.width(), box.height() / size.height());
        return factor == 1 ? flat : flat.scaled(size * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    const double scale = std::min(double(box.width()) / size.width(), double(box.height()) / size.height());
    // Rounded to the nearest pixel; a sliver keeps one pixel across.
    const QSize fitted(std::clamp(qRound(size.width() * scale), 1, box.width()),
                       std::clamp(qRound(size.height() * scale), 1, box.height()));
    return flat.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
