/*
 * Runs jobs one after another on a worker thread and brings their results back to the window's
 * thread. The worker only queues functions and sets atomic counters; a queued call to runPosted
 * then runs those functions and updates the bar. The last function a job queues is finish, which
 * joins the thread and starts the next waiting job.
 */
#include "ui/background_job.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <utility>

#include "ui/error_box.h"

namespace tarnwick {

namespace {

// How long one turn of the event loop may spend on what the job posted.
constexpr qint64 kPostedBudgetMs = 8;

}  // namespace

void BackgroundJob::Progress::Step(int done, int total) {
    job_.done_ = done;
    job_.total_ = total;
    // An empty function queues nothing but still asks for a drain, which updates the bar at its
    // end. Many steps between two drains cost one update.
    job_.post({});
}

BackgroundJob::BackgroundJob(QStatusBar& bar, QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("backgroundJob"));
    bar_ = new QProgressBar(&bar);
    bar_->setObjectName(QStringLiteral("jobProgress"));
    bar_->setMaximumWidth(180);
    bar_->setTextVisible(true);
    cancelButton_ = new QPushButton(tr("Cancel"), &bar);
    cancelButton_->setObjectName(QStringLiteral("jobCancelButton"));
    cancelButton_->setToolTip(tr("Stop the work running; every file written so far stays whole"));
    bar.addPermanentWidget(bar_);
    bar.addPermanentWidget(cancelButton_);
    bar_->hide();
    cancelButton_->hide();
    connect(cancelButton_, &QPushButton::clicked, this, &BackgroundJob::Cancel);
}

BackgroundJob::~BackgroundJob() {
    cancelled_ = true;
    // The worker uses this object until its last post, and destroying a joinable thread would end
    // the program.
    if (worker_.joinable()) worker_.join();
}

void BackgroundJob::Start(const QString& label, Work work, std::function<void()> finished, bool cancellable) {
    Job job{label, std::move(work), std::move(finished), cancellable};
    // running_ and waiting_ have no lock, so Start belongs on the window's thread.
    if (running_)
        waiting_.push_back(std::move(job));
    else
        run(std::move(job));
}

void BackgroundJob::run(Job job) {
    if (worker_.joinable()) worker_.join();
    running_ = true;
    cancelled_ = false;
    done_ = 0;
    total_ = 0;
    finished_ = std::move(job.finished);
    bar_->setFormat(job.label + QStringLiteral(" %p%"));
    // A range of 0 to 0 makes Qt show a busy bar until a step gives a total.
    bar_->setRange(0, 0);
    bar_->show();
    cancelButton_->setEnabled(true);
    cancelButton_->setVisible(job.cancellable);
    worker_ = std::thread([this, work = std::move(job.work)] {
        Progress progress(*this);
        // Nothing thrown may leave the worker: it goes to the error box on the window's thread.
        try {
            work(progress);
        } catch (...) {
            post([thrown = std::current_exception()] { ShowCaughtError(thrown); });
        }
        // Posted even after an exception, and behind everything else from the job.
        post([this] { finish(); });
    });
}

// Only sets a flag: the work must ask Cancelled() and return by itself.
void BackgroundJob::Cancel() {
    if (!running_) return;
    cancelled_ = true;
    cancelButton_->setEnabled(false);
}

void BackgroundJob::post(std::function<void()> onWindow) {
    const std::lock_guard lock(mutex_);
    if (onWindow) posted_.push_back(std::move(onWindow));
    // One request serves all posts until the queue is drained; three quick posts make one queued
    // call.
    if (std::exchange(drainAsked_, true)) return;
    QMetaObject::invokeMethod(this, &BackgroundJob::runPosted, Qt::QueuedConnection);
}

void BackgroundJob::runPosted() {
    QElapsedTimer spent;
    spent.start();
    for (;;) {
        std::function<void()> next;
        {
            const std::lock_guard lock(mutex_);
            if (posted_.empty() || spent.elapsed() >= kPostedBudgetMs) {
                // Decided under the lock, so a post arriving just after an empty queue was seen
                // asks for a new drain.
                drainAsked_ = !posted_.empty();
                if (drainAsked_) QMetaObject::invokeMethod(this, &BackgroundJob::runPosted, Qt::QueuedConnection);
                break;
            }
            next = std::move(posted_.front());
            posted_.pop_front();
        }
        // Called without the lock, since the function may itself post.
        next();
    }
    if (running_ && total_ > 0) {
        bar_->setRange(0, total_);
        bar_->setValue(done_);
    }
}

void BackgroundJob::finish() {
    if (worker_.joinable()) worker_.join();
    running_ = false;
    bar_->hide();
    cancelButton_->hide();
    if (auto finished = std::exchange(finished_, {})) RunHandler(finished);
    if (!waiting_.empty()) {
        Job next = std::move(waiting_.front());
        waiting_.pop_front();
        run(std::move(next));
    }
    // Emitted for each job, so the next one may already be running.
    emit Finished();
}

}  // namespace tarnwick
