#include "cli/job_runner.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace tarnwick::cli {
namespace {

// The job's result, or a crashed one when it throws: no exception leaves a job.
JobResult RunGuarded(const Job& job, std::size_t index) {
    JobResult crashed;
    crashed.crashed = true;
    try {
        return job(index);
    } catch (const std::exception& e) {
        crashed.crash = std::string("exception: ") + e.what();
    } catch (...) {
        crashed.crash = "exception";
    }
    return crashed;
}

// Jobs go to the workers in turn, so each gets a like mix of the list. Jobs of one key all
// go to the worker of the first, which runs them in index order.
std::vector<std::vector<std::size_t>> Shares(std::size_t count, std::size_t workers,
                                             const std::vector<std::string>& keys) {
    std::vector<std::vector<std::size_t>> shares(workers);
    std::unordered_map<std::string, std::size_t> owners;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t w = i % workers;
        if (i < keys.size() && !keys[i].empty()) w = owners.emplace(keys[i], w).first->second;
        shares[w].push_back(i);
    }
    return shares;
}

// Results as the workers finish them, taken out in index order by the calling thread.
class Results {
public:
    explicit Results(std::size_t count) : slots_(count) {}

    void Put(std::size_t index, JobResult result) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            slots_[index] = std::move(result);
        }
        ready_.notify_one();
    }

    JobResult Take(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return slots_[index].has_value(); });
        JobResult result = std::move(*slots_[index]);
        slots_[index].reset();
        return result;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::optional<JobResult>> slots_;
};

}  // namespace

void RunJobs(std::size_t count, int workers, const std::vector<std::string>& keys, const Job& job,
             const ResultSink& sink) {
    if (workers <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) sink(i, RunGuarded(job, i));
        return;
    }
    const std::vector<std::vector<std::size_t>> shares =
        Shares(count, std::min(count, static_cast<std::size_t>(workers)), keys);
    Results results(count);
    const auto serve = [&](const std::vector<std::size_t>& share) {
        for (std::size_t index : share) results.Put(index, RunGuarded(job, index));
    };
    std::vector<std::thread> threads;
    // Joined on every way out, a sink that throws included.
    struct JoinAll {
        std::vector<std::thread>& threads;
        ~JoinAll() {
            for (std::thread& thread : threads) thread.join();
        }
    } joinAll{threads};
    std::vector<const std::vector<std::size_t>*> unserved;
    for (const std::vector<std::size_t>& share : shares) {
        try {
            threads.emplace_back(serve, std::cref(share));
        } catch (const std::system_error&) {
            unserved.push_back(&share);  // no thread to be had: this one runs it below
        }
    }
    for (const std::vector<std::size_t>* share : unserved) serve(*share);
    for (std::size_t i = 0; i < count; ++i) sink(i, results.Take(i));
}

std::optional<int> ParseJobs(const std::string& text) {
    int jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > 1024) return std::nullopt;
    return jobs;
}

int ProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1 : count > 1024 ? 1024 : static_cast<int>(count);
}

}  // namespace tarnwick::cli
