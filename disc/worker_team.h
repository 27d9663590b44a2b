#pragma once
// A few threads kept for running the jobs of one call side by side with the calling thread.
// They are started with the team, ahead of the calls: a thread started for a call may wait
// for a processor longer than the jobs take, queued behind the thread that made it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

class WorkerTeam {
public:
    // Job `index` run by worker `worker`: 0 is the calling thread, 1 and up the kept ones.
    using Job = std::function<void(std::size_t index, unsigned worker)>;

    // Starts `helpers` threads besides the caller, or as many as can be had.
    explicit WorkerTeam(unsigned helpers);
    // Ends the threads; no call may be running.
    ~WorkerTeam();
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    // Workers a call may use, the caller included.
    unsigned Workers() const { return static_cast<unsigned>(threads_.size()) + 1; }
    // Runs jobs 0 to count - 1, each once, on the caller and the kept threads, and returns
    // when all are done. Where no thread can be started the caller runs them all. Calls
    // must not overlap.
    void Run(std::size_t count, const Job& job);

private:
    // A kept thread's life: each call, until the team ends.
    void Help(unsigned worker);
    // Takes jobs of the current call until none is left.
    void TakeJobs(unsigned worker);

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    const Job* job_ = nullptr;
    std::size_t count_ = 0, next_ = 0, done_ = 0;
    uint64_t call_ = 0;  // counts calls, so that a helper joins each one once
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tarnwick
