/*
 * Adds thumbnails to the rows of a source model without making a view wait. data() answers from
 * rows_, which RowAt() builds when needed; for a row not yet decoded, Want() notes it and
 * RequestWanted() hands the noted rows to the decoder together. Store() puts the results into
 * cache_ and rows_ and emits dataChanged, upon which views ask again. Changes in the source empty
 * rows_, while cache_ lasts until the folder changes.
 */
#include "ui/thumbnail_model.h"

#include "ui/folders.h"

namespace tarnwick {

ThumbnailModel::ThumbnailModel(std::function<QString()> folder, QSize box, ThumbnailDecoder::DecodeFunction decode,
                               QObject* parent, int threads)
    : QIdentityProxyModel(parent), folder_(std::move(folder)), decoder_(box, std::move(decode), threads) {
    connect(&decoder_, &ThumbnailDecoder::Decoded, this, &ThumbnailModel::Store);
    request_.setSingleShot(true);
    request_.setInterval(0);
    connect(&request_, &QTimer::timeout, this, &ThumbnailModel::RequestWanted);
}

void ThumbnailModel::setSourceModel(QAbstractItemModel* source) {
    // Must precede the base class's call, after which sourceModel() gives the new source and the
    // old one would stay connected.
    if (QAbstractItemModel* old = sourceModel()) disconnect(old, nullptr, this, nullptr);
    QIdentityProxyModel::setSourceModel(source);
    Relisted();
    if (!source) return;
    // The rows are dropped both before and after a change: a call of data() in between builds them
    // from the old listing, and after a move or a new sort order the unchanged row count would not
    // give them away.
    for (auto signal : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
        connect(source, signal, this, &ThumbnailModel::Unlisted);
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, &ThumbnailModel::Unlisted);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &ThumbnailModel::Unlisted);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &ThumbnailModel::Unlisted);
    connect(source, &QAbstractItemModel::dataChanged, this, &ThumbnailModel::Unlisted);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(source, signal, this, &ThumbnailModel::Relisted);
    connect(source, &QAbstractItemModel::rowsMoved, this, &ThumbnailModel::Relisted);
    connect(source, &QAbstractItemModel::modelReset, this, &ThumbnailModel::Relisted);
    connect(source, &QAbstractItemModel::layoutChanged, this, &ThumbnailModel::Relisted);
}

QString ThumbnailModel::PathAt(int row) const {
    const Row* listed = RowAt(row);
    return listed ? listed->path : QString();
}

// Dropped rows show as a count that differs from the source's, which is what sets off the rebuild.
// The pointer holds only until the rows are next dropped or rebuilt.
ThumbnailModel::Row* ThumbnailModel::RowAt(int row) const {
    const int count = sourceModel() ? sourceModel()->rowCount() : 0;
    if (static_cast<int>(rows_.size()) != count) {
        rows_.clear();
        rowOf_.clear();
        const QString folder = folder_();
        rows_.resize(static_cast<std::size_t>(count));
        for (int at = 0; at < count; ++at) {
            Row& made = rows_[static_cast<std::size_t>(at)];
            made.path = JoinPath(folder, sourceModel()->index(at, 0).data().toString());
            // Thumbnails already made come back here, so inserting or removing a file decodes none
            // of the others again.
            if (const auto found = cache_.constFind(made.path); found != cache_.constEnd()) {
                made.thumbnail = *found;
                made.decoded = true;
            }
            rowOf_.insert(made.path, at);
        }
    }
    return row >= 0 && row < count ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (role != StateRole && role != ImageRole && role != KindRole && role != Qt::ToolTipRole)
        return QIdentityProxyModel::data(index, role);
    const Row* row = index.isValid() ? RowAt(index.row()) : nullptr;
    if (!row) return {};
    if (!row->decoded) {
        Want(index.row());
        return role == StateRole ? QVariant(static_cast<int>(ThumbnailState::Pending)) : QVariant();
    }
    const Thumbnail& thumbnail = row->thumbnail;
    switch (role) {
    case StateRole: return static_cast<int>(thumbnail.state);
    case ImageRole: return thumbnail.image;
    case KindRole: return thumbnail.kind;
    default: break;
    }
    // A failed file's tip has three lines: its name, "failed" and the cause.
    QStringList lines{index.data(Qt::DisplayRole).toString(), thumbnail.kind};
    if (!thumbnail.detail.isEmpty()) lines << thumbnail.detail;
    return lines.join(QLatin1Char('\n'));
}

void ThumbnailModel::Want(int row) const {
    // Example: the first request ahead sets aheadRequests_ and its rows' ahead to 1, so repainting
    // them asks nothing. Once a second request makes the count 2, those rows may be asked for
    // again. An ahead of 0 means never taken, and must not match the initial count of 0.
    Row& listed = rows_[static_cast<std::size_t>(row)];
    // Painting asks for a cell several times, and again after each delivery: it is handed over
    // once, and again only when other rows went ahead of it since.
    if (listed.wanted || (listed.ahead != 0 && listed.ahead == aheadRequests_)) return;
    if (!request_.isActive()) request_.start();
    listed.wanted = true;
    wanted_ << listed.path;
    wantedRows_.push_back(row);
}

void ThumbnailModel::RequestWanted() {
    request_.stop();
    if (wanted_.isEmpty()) return;
    // Counted only when there is something to hand over; otherwise an idle repaint would make the
    // rows at the front look overtaken.
    ++aheadRequests_;
    // There may be fewer rows here than paths in wanted_: Unlisted() drops the row numbers but
    // keeps the paths, which are still requested.
    for (const int row : std::exchange(wantedRows_, {})) {
        Row& listed = rows_[static_cast<std::size_t>(row)];
        listed.wanted = false;
        listed.queued = true;
        listed.ahead = aheadRequests_;
    }
    decoder_.Request(std::exchange(wanted_, {}), true);
}

void ThumbnailModel::Prefetch(int first, int last) {
    QStringList paths;
    // With 4 rows, Prefetch(-3, 5) looks at rows 0 to 3 and stops at row 4, where RowAt() gives
    // null.
    for (int row = std::max(first, 0); row <= last; ++row) {
        Row* listed = RowAt(row);
        if (!listed) break;
        if (listed->decoded || listed->queued) continue;
        listed->queued = true;
        paths << listed->path;
    }
    if (!paths.isEmpty()) decoder_.Request(paths, false);
}

void ThumbnailModel::Unlisted() {
    rows_.clear();
    rowOf_.clear();
    // These are indexes into rows_, and RequestWanted() uses them unchecked.
    wantedRows_.clear();
}

void ThumbnailModel::Relisted() {
    Unlisted();
    const QString folder = folder_();
    // In the same folder the thumbnails and the decoder's queue stay valid, whatever rows came or
    // went.
    if (folder == cachedFolder_) return;
    cachedFolder_ = folder;
    cache_.clear();
    wanted_.clear();
    decoder_.Forget();
}

void ThumbnailModel::Store(const QList<std::pair<QString, Thumbnail>>& thumbnails) {
    // Dropped rows leave rowOf_ empty; without this call the whole batch would be taken for
    // unlisted files and lost.
    RowAt(0);  // the rows as listed now
    for (const auto& [path, thumbnail] : thumbnails) {
        const int row = rowOf_.value(path, -1);
        // A file of a folder left since it was asked for, or gone from the listing.
        if (row < 0) continue;
        cache_.insert(path, thumbnail);
        Row& listed = rows_[static_cast<std::size_t>(row)];
        listed.thumbnail = thumbnail;
        listed.decoded = true;
        const QModelIndex changed = index(row, 0);
        // Sent after the row is filled in, as a view may call data() from within the signal.
        emit dataChanged(changed, changed, {StateRole, ImageRole, KindRole, Qt::ToolTipRole});
    }
}

}  // namespace tarnwick
