#include "ui/thumbnail_model.h"

#include "ui/folders.h"

namespace tarnwick {

ThumbnailModel::ThumbnailModel(std::function<QString()> folder, QSize box, ThumbnailDecoder::DecodeFunction decode,
                               QObject* parent, int threads)
    : QIdentityProxyModel(parent), folder_(std::move(folder)), decoder_(box, std::move(decode), threads) {
    connect(&decoder_, &ThumbnailDecoder::Decoded, this, &ThumbnailModel::Store);
}

void ThumbnailModel::setSourceModel(QAbstractItemModel* source) {
    if (QAbstractItemModel* old = sourceModel()) disconnect(old, nullptr, this, nullptr);
    QIdentityProxyModel::setSourceModel(source);
    Relisted();
    if (!source) return;
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(source, signal, this, &ThumbnailModel::Relisted);
    connect(source, &QAbstractItemModel::rowsMoved, this, &ThumbnailModel::Relisted);
    connect(source, &QAbstractItemModel::modelReset, this, &ThumbnailModel::Relisted);
    connect(source, &QAbstractItemModel::layoutChanged, this, &ThumbnailModel::Relisted);
}

QString ThumbnailModel::PathAt(int row) const {
    return JoinPath(folder_(), sourceModel()->index(row, 0).data().toString());
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (role != StateRole && role != ImageRole && role != KindRole && role != Qt::ToolTipRole)
        return QIdentityProxyModel::data(index, role);
    if (!index.isValid()) return {};
    const QString path = PathAt(index.row());
    const auto found = cache_.constFind(path);
    if (found == cache_.constEnd()) {
        Want(path);
        return role == StateRole ? QVariant(static_cast<int>(ThumbnailState::Pending)) : QVariant();
    }
    switch (role) {
    case StateRole: return static_cast<int>(found->state);
    case ImageRole: return found->image;
    case KindRole: return found->kind;
    default: break;
    }
    QStringList lines{index.data(Qt::DisplayRole).toString(), found->kind};
    if (!found->detail.isEmpty()) lines << found->detail;
    return lines.join(QLatin1Char('\n'));
}

void ThumbnailModel::Want(const QString& path) const {
    if (wanted_.isEmpty())
        QMetaObject::invokeMethod(const_cast<ThumbnailModel*>(this), &ThumbnailModel::RequestWanted, Qt::QueuedConnection);
    wanted_ << path;
}

void ThumbnailModel::RequestWanted() {
    decoder_.Request(std::exchange(wanted_, {}), true);
}

void ThumbnailModel::Prefetch(int first, int last) {
    QStringList paths;
    for (int row = std::max(first, 0); row <= last && row < rowCount(); ++row) {
        QString path = PathAt(row);
        if (!cache_.contains(path)) paths << std::move(path);
    }
    if (!paths.isEmpty()) decoder_.Request(paths, false);
}

void ThumbnailModel::Relisted() {
    rows_.clear();
    const QString folder = folder_();
    if (folder == cachedFolder_) return;
    cachedFolder_ = folder;
    cache_.clear();
    decoder_.Forget();
}

int ThumbnailModel::RowOf(const QString& path) {
    if (rows_.isEmpty())
        for (int row = 0; row < rowCount(); ++row) rows_.insert(PathAt(row), row);
    return rows_.value(path, -1);
}

void ThumbnailModel::Store(const QList<std::pair<QString, Thumbnail>>& thumbnails) {
    for (const auto& [path, thumbnail] : thumbnails) {
        const int row = RowOf(path);
        // A file of a folder left since it was asked for, or gone from the listing.
        if (row < 0) continue;
        cache_.insert(path, thumbnail);
        const QModelIndex changed = index(row, 0);
        emit dataChanged(changed, changed, {StateRole, ImageRole, KindRole, Qt::ToolTipRole});
    }
}

}  // namespace tarnwick
