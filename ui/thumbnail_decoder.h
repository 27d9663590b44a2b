#pragma once
// Decodes thumbnails on a pool of threads, files asked for last first, so that what the
// user looks at now comes before what scrolled away. Results reach the owner's thread in
// batches through Decoded().

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <list>
#include <mutex>
#include <utility>

#include "ui/thumbnail_picture.h"

namespace tarnwick {

class ThumbnailDecoder : public QObject {
    Q_OBJECT
public:
    using DecodeFunction = std::function<Thumbnail(const QString& path, QSize box)>;

    // Thumbnails fit `box`; `threads` run `decode` at once (the processor count when 0).
    ThumbnailDecoder(QSize box, DecodeFunction decode, int threads = 0, QObject* parent = nullptr);
    // Drops the queue and waits for the files being decoded.
    ~ThumbnailDecoder() override;

    QSize Box() const { return box_; }
    // Queues `paths` in their order ahead of everything queued (`ahead`) or behind it; a
    // path already queued moves, one being decoded is not queued again.
    void Request(const QStringList& paths, bool ahead);
    // Drops every file queued; those being decoded still report.
    void Forget();
    // Files queued or being decoded.
    int Outstanding() const;

signals:
    void Decoded(const QList<std::pair<QString, Thumbnail>>& thumbnails);

private:
    void StartWorkers();
    void Work();
    void Deliver();

    const QSize box_;
    const DecodeFunction decode_;
    QThreadPool pool_;
    mutable std::mutex mutex_;
    std::list<QString> queue_;
    QHash<QString, std::list<QString>::iterator> queued_;
    QSet<QString> busy_;
    QList<std::pair<QString, Thumbnail>> done_;
    // The paths of done_: decoded, their delivery not yet made, so not asked for again.
    QSet<QString> undelivered_;
    bool deliveryPosted_ = false;
    int workers_ = 0;
    bool stopping_ = false;
};

}  // namespace tarnwick
