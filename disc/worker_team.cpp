#include "disc/worker_team.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>

namespace tarnwick {
namespace {

// Keeps the helpers off the processor the caller runs on. Woken there, a helper takes it from
// the caller while another processor stays idle, and the call's jobs run one after another:
// on virtual machines that was most calls.
void KeepOffCallersProcessor(std::vector<std::thread>& helpers) {
    cpu_set_t allowed;
    const int caller = sched_getcpu();
    if (caller < 0 || caller >= CPU_SETSIZE || pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0)
        return;
    CPU_CLR(caller, &allowed);
    if (CPU_COUNT(&allowed) == 0) return;
    for (std::thread& helper : helpers) pthread_setaffinity_np(helper.native_handle(), sizeof allowed, &allowed);
}

}  // namespace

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
    done_ = 0;
    ++call_;
    lock.unlock();
    KeepOffCallersProcessor(threads_);
    wake_.notify_all();
    TakeJobs(0);
    // A helper still waking when the jobs ran out is not waited for: it finds none left.
    lock.lock();
    finished_.wait(lock, [&] { return done_ == count_; });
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
    }
}

void WorkerTeam::TakeJobs(unsigned worker) {
    std::unique_lock lock(mutex_);
    while (next_ < count_) {
        const std::size_t index = next_++;
        const Job& job = *job_;
        lock.unlock();
        job(index, worker);
        lock.lock();
        if (++done_ == count_ && worker != 0) finished_.notify_one();
    }
}

}  // namespace tarnwick
