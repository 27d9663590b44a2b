/*
 * Turns requested paths into thumbnails off the owner's thread. Request() orders the queue and
 * starts workers; a worker takes the front path, decodes it unlocked and adds the result to done_,
 * and a queued call of Deliver() emits the batch in the owner's thread. mutex_ guards the lists
 * they share, through which a path passes from queued_ to busy_ to undelivered_, so that a new
 * request can tell where it stands.
 */
#include "ui/thumbnail_decoder.h"

#include <QThread>

namespace tarnwick {

ThumbnailDecoder::ThumbnailDecoder(QSize box, DecodeFunction decode, int threads, QObject* parent)
    : QObject(parent), box_(box), decode_(std::move(decode)) {
    pool_.setMaxThreadCount(threads > 0 ? threads : std::max(1, QThread::idealThreadCount()));
}

ThumbnailDecoder::~ThumbnailDecoder() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        queued_.clear();
    }
    // The lock is released by now: a worker needs it to record its result and leave its loop, so
    // waiting with it held could never end.
    pool_.waitForDone();
}

void ThumbnailDecoder::Request(const QStringList& paths, bool ahead) {
    QStringList unique = paths;
    unique.removeDuplicates();
    {
        const std::lock_guard lock(mutex_);
        std::list<QString> batch;
        // With a, b, c queued, asking for c and d ahead gives c, d, a, b; asking for them behind
        // leaves c in place and gives a, b, c, d.
        for (const QString& path : unique) {
            if (busy_.contains(path) || undelivered_.contains(path)) continue;
            if (const auto found = queued_.find(path); found != queued_.end()) {
                if (!ahead) continue;
                queue_.erase(found.value());
                queued_.erase(found);
            }
            queued_.insert(path, batch.insert(batch.end(), path));
        }
        // Splicing keeps the positions just recorded.
        queue_.splice(ahead ? queue_.begin() : queue_.end(), batch);
    }
    StartWorkers();
}

void ThumbnailDecoder::Forget() {
    const std::lock_guard lock(mutex_);
    queue_.clear();
    queued_.clear();
}

int ThumbnailDecoder::Outstanding() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size()) + static_cast<int>(busy_.size());
}

void ThumbnailDecoder::StartWorkers() {
    const std::lock_guard lock(mutex_);
    // A worker takes files until none is left: one for each file queued or being decoded.
    while (workers_ < pool_.maxThreadCount() && workers_ < static_cast<int>(queue_.size() + busy_.size())) {
        ++workers_;
        pool_.start([this] { Work(); });
    }
}

void ThumbnailDecoder::Work() {
    std::unique_lock lock(mutex_);
    while (!stopping_ && !queue_.empty()) {
        const QString path = queue_.front();
        queue_.pop_front();
        queued_.remove(path);
        busy_.insert(path);
        lock.unlock();
        Thumbnail thumbnail = decode_(path, box_);
        lock.lock();
        busy_.remove(path);
        undelivered_.insert(path);
        done_.append({path, std::move(thumbnail)});
        // One delivery carries whatever finished before the owner's thread got to it.
        if (!std::exchange(deliveryPosted_, true))
            QMetaObject::invokeMethod(this, &ThumbnailDecoder::Deliver, Qt::QueuedConnection);
    }
    // Still under the lock that saw the queue empty, so StartWorkers() can't count a worker that
    // will take nothing more.
    --workers_;
}

void ThumbnailDecoder::Deliver() {
    QList<std::pair<QString, Thumbnail>> done;
    {
        const std::lock_guard lock(mutex_);
        done.swap(done_);
        undelivered_.clear();
        deliveryPosted_ = false;
    }
    // Emitted without the lock, as a slot may call Request(), which takes the same mutex.
    if (!done.isEmpty()) emit Decoded(done);
}

}  // namespace tarnwick
