#include "disc/worker_team.h"

#include <system_error>

namespace tarnwick {

WorkerTeam::WorkerTeam(unsigned helpers) {
    try {
        for (unsigned worker = 1; worker <= helpers; ++worker) threads_.emplace_back([this, worker] { Help(worker); });
    } catch (const std::system_error&) {
        // No thread to be had: those there are, or the caller alone, run the jobs.
    }
}

WorkerTeam::~WorkerTeam() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkerTeam::Run(std::size_t count, const Job& job) {
    if (count <= 1 || threads_.empty()) {
        for (std::size_t index = 0; index < count; ++index) job(index, 0);
        return;
    }
    std::unique_lock lock(mutex_);
    job_ = &job;
    count_ = count;
    next_ = 0;
    ++call_;
    running_ = static_cast<unsigned>(threads_.size());
    lock.unlock();
    wake_.notify_all();
    TakeJobs(0);
    lock.lock();
    finished_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
}

void WorkerTeam::Help(unsigned worker) {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || call_ != seen; });
        if (stopping_) return;
        seen = call_;
        lock.unlock();
        TakeJobs(worker);
        lock.lock();
        if (--running_ == 0) finished_.notify_one();
    }
}

void WorkerTeam::TakeJobs(unsigned worker) {
    for (;;) {
        std::size_t index;
        {
            const std::lock_guard lock(mutex_);
            if (next_ == count_) return;
            index = next_++;
        }
        (*job_)(index, worker);
    }
}

}  // namespace tarnwick
