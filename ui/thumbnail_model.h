#pragma once
// The file list's rows with a thumbnail each. A row answers at once: with its thumbnail
// once decoded, else as pending while the decoder takes it ahead of the rows asked for
// before; a row updates (dataChanged) when its thumbnail arrives. Rows no view asks for are
// not decoded unless prefetched.

#include <QHash>
#include <QIdentityProxyModel>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

#include "ui/thumbnail_decoder.h"

namespace tarnwick {

class ThumbnailModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    enum Role {
        StateRole = Qt::UserRole + 1,  // ThumbnailState as int
        ImageRole,                     // QImage, null while pending or without a picture
        KindRole,                      // Thumbnail::kind
    };

    // The source lists bare file names of the folder `folder` gives; thumbnails fit `box`,
    // made by `decode` on the decoder's threads.
    ThumbnailModel(std::function<QString()> folder, QSize box, ThumbnailDecoder::DecodeFunction decode,
                   QObject* parent = nullptr, int threads = 0);

    void setSourceModel(QAbstractItemModel* source) override;
    QVariant data(const QModelIndex& index, int role) const override;

    QString PathAt(int row) const;
    // Hands the rows data() was asked for since the last time to the decoder, ahead of the rest,
    // the first asked first. A view calls it once it has painted; otherwise it runs when the
    // event loop comes back.
    void RequestWanted();
    // Queues rows first to last that are not decoded behind everything asked for.
    void Prefetch(int first, int last);
    ThumbnailDecoder& Decoder() { return decoder_; }

private:
    struct Row {
        QString path;
        Thumbnail thumbnail;
        bool decoded = false;
        bool queued = false;  // handed to the decoder since the rows were listed
        bool wanted = false;  // in wanted_
        int ahead = 0;        // the request ahead that last took it, counted from 1
    };

    // The row as listed now; the rows are made anew from the source's the first time one is
    // needed after they changed, so that painting a cell joins no path and looks up nothing.
    Row* RowAt(int row) const;
    void Want(int row) const;
    void Store(const QList<std::pair<QString, Thumbnail>>& thumbnails);
    // The source's rows are about to change or changed: another folder also drops every
    // thumbnail of the last one.
    void Unlisted();
    void Relisted();

    std::function<QString()> folder_;
    ThumbnailDecoder decoder_;
    QString cachedFolder_;
    QHash<QString, Thumbnail> cache_;  // by path: the folder's thumbnails however its rows change
    mutable std::vector<Row> rows_;
    mutable QHash<QString, int> rowOf_;  // by path
    // Asked for by data() since the last request, in the order asked: handed to the decoder
    // together once the view has painted, so that the top rows come first.
    mutable QStringList wanted_;
    // Runs RequestWanted() when no view did: a timer, as posting an event would wake the
    // event loop through the system each time.
    mutable QTimer request_;
    mutable std::vector<int> wantedRows_;  // those of wanted_ still listed in rows_
    // Requests ahead made: a row the last one took is still at the front, not asked for again.
    int aheadRequests_ = 0;
};

}  // namespace tarnwick
