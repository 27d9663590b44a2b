#pragma once
// Long work off the window's thread: one job at a time runs on a worker thread, shown by a
// progress bar and Cancel in the status bar; a job started meanwhile waits its turn. What the job reports is run on the window's
// thread, in the order reported, a few at a time so that the window keeps answering.

#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QProgressBar;
class QPushButton;
class QStatusBar;

namespace tarnwick {

class BackgroundJob : public QObject {
    Q_OBJECT
public:
    // What a job sees of the runner while it works on the worker thread.
    class Progress {
    public:
        explicit Progress(BackgroundJob& job) : job_(job) {}
        bool Cancelled() const { return job_.cancelled_; }
        // `done` of `total` steps are behind the job.
        void Step(int done, int total);
        // Runs `onWindow` on the window's thread after what was posted before it.
        void Post(std::function<void()> onWindow) { job_.post(std::move(onWindow)); }

    private:
        BackgroundJob& job_;
    };
    using Work = std::function<void(Progress& progress)>;

    // The bar and Cancel stand in `bar`, hidden while no job runs.
    BackgroundJob(QStatusBar& bar, QObject* parent);
    // Cancels the job running and waits for it; what it posted and has not run is dropped.
    ~BackgroundJob() override;

    // Runs `work` named `label` (the bar's text) once the jobs before it have ended;
    // `finished` runs on the window's thread after everything the job posted (what it
    // throws goes to the error box). A job that cannot stop part-way is shown without Cancel.
    void Start(const QString& label, Work work, std::function<void()> finished, bool cancellable = true);
    bool Running() const { return running_; }
    // Stops the job running at its next step; the jobs waiting still run.
    void Cancel();

signals:
    void Finished();

private:
    struct Job {
        QString label;
        Work work;
        std::function<void()> finished;
        bool cancellable = true;
    };
    void run(Job job);
    void post(std::function<void()> onWindow);
    // Runs what the job posted, for a few milliseconds at most, and asks to be called again
    // while more waits.
    void runPosted();
    void finish();

    QProgressBar* bar_;
    QPushButton* cancelButton_;
    std::thread worker_;
    std::atomic<bool> cancelled_ = false;
    std::atomic<int> done_ = 0;
    std::atomic<int> total_ = 0;
    bool running_ = false;
    std::function<void()> finished_;
    std::deque<Job> waiting_;
    std::mutex mutex_;  // guards posted_ and drainAsked_
    std::deque<std::function<void()>> posted_;
    bool drainAsked_ = false;
};

}  // namespace tarnwick
