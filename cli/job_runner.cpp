#include "cli/job_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <exception>
#include <map>
#include <unordered_map>

namespace tarnwick::cli {
namespace {

// The outcome that marks a crashed job on the wire; its err text is the crash.
constexpr int32_t kCrashedOnWire = INT32_MIN;

// A result travels as this header, then its out and err texts.
struct ResultHeader {
    uint64_t index;
    int32_t outcome;
    uint32_t outSize;
    uint32_t errSize;
    uint32_t unused;  // keeps the header free of padding bytes
};

bool WriteFull(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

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

// A worker that could not hand a result back; the parent blames the job it owes.
constexpr int kResultLost = 3;

// Runs the jobs of `share` from position `from` on, each result in one write.
[[noreturn]] void ServeShare(const std::vector<std::size_t>& share, std::size_t from, int results, const Job& job) {
    std::string message;
    for (std::size_t p = from; p < share.size(); ++p) {
        const JobResult result = RunGuarded(job, share[p]);
        const std::string& crash = result.crashed ? result.crash : result.err;
        const ResultHeader header{share[p], result.crashed ? kCrashedOnWire : static_cast<int32_t>(result.outcome),
                                  static_cast<uint32_t>(result.out.size()), static_cast<uint32_t>(crash.size()), 0};
        message.assign(reinterpret_cast<const char*>(&header), sizeof header);
        message += result.out;
        message += crash;
        // _exit: the parent's buffers and records are not this process's to flush or tear down.
        if (!WriteFull(results, message.data(), message.size())) _exit(kResultLost);
    }
    _exit(0);
}

// How a worker ended, for the job it left unreported.
std::string Ending(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kResultLost) return "its result could not be passed back";
    if (WIFEXITED(status)) return "the worker exited with status " + std::to_string(WEXITSTATUS(status));
    return "the worker stopped";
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

// One worker process running a share of the jobs, and what it has sent so far.
struct Worker {
    const std::vector<std::size_t>* share = nullptr;
    std::size_t next = 0;  // position in the share of the next result due
    pid_t pid = -1;
    int results = -1;     // our end of its result pipe
    std::string pending;  // received bytes not yet a whole result
};

class Pool {
public:
    Pool(std::size_t count, std::size_t workers, const std::vector<std::string>& keys, const Job& job,
         const ResultSink& sink)
        : count_(count), job_(job), sink_(sink), shares_(Shares(count, workers, keys)), workers_(workers) {
        for (std::size_t w = 0; w < workers; ++w) {
            workers_[w].share = &shares_[w];
            Start(workers_[w]);
        }
    }
    ~Pool() {
        for (Worker& worker : workers_)
            if (worker.pid >= 0) {
                kill(worker.pid, SIGKILL);
                Reap(worker);
            }
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void Run() {
        while (reported_ < count_) {
            Collect();
            Report();
        }
    }

private:
    // Forks a worker for the rest of its share; when none can be had, runs the rest here.
    void Start(Worker& worker) {
        if (worker.next >= worker.share->size()) return;
        int pipeEnds[2];
        if (pipe(pipeEnds) == 0) {
            std::cout.flush();
            std::cerr.flush();
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                for (const Worker& other : workers_)
                    if (other.pid >= 0) close(other.results);
                close(pipeEnds[0]);
                ServeShare(*worker.share, worker.next, pipeEnds[1], job_);
            }
            close(pipeEnds[1]);
            if (pid > 0) {
                worker.pid = pid;
                worker.results = pipeEnds[0];
                return;
            }
            close(pipeEnds[0]);
        }
        RunHere(worker);
    }

    void RunHere(Worker& worker) {
        for (; worker.next < worker.share->size(); ++worker.next)
            finished_.emplace((*worker.share)[worker.next], RunGuarded(job_, (*worker.share)[worker.next]));
    }

    // The worker's exit status.
    int Reap(Worker& worker) {
        close(worker.results);
        int status = 0;
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
        worker.pid = -1;
        worker.results = -1;
        worker.pending.clear();
        return status;
    }

    void Collect() {
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& worker : workers_)
            if (worker.pid >= 0) {
                fds.push_back({worker.results, POLLIN, 0});
                owners.push_back(&worker);
            }
        if (fds.empty()) return;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) return;  // the loop comes back
            // The pipes cannot be watched: the workers stop, and what they owe runs here.
            for (Worker* worker : owners) {
                kill(worker->pid, SIGKILL);
                Reap(*worker);
                RunHere(*worker);
            }
            return;
        }
        // Small pictures come back faster than this process can wake for each; a moment's
        // wait lets one wake-up take a burst of results.
        usleep(1000);
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents != 0) Receive(*owners[i]);
    }

    void Receive(Worker& worker) {
        char buffer[65536];
        const ssize_t n = read(worker.results, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) return;
        if (n > 0) {
            worker.pending.append(buffer, static_cast<std::size_t>(n));
            TakeResults(worker);
            return;
        }
        // The pipe ended. A worker that stops short of its share died on the job it owes.
        const int status = Reap(worker);
        if (worker.next < worker.share->size()) {
            JobResult crashed;
            crashed.crashed = true;
            crashed.crash = Ending(status);
            finished_.emplace((*worker.share)[worker.next++], std::move(crashed));
            Start(worker);
        }
    }

    void TakeResults(Worker& worker) {
        std::size_t at = 0;
        ResultHeader header{};
        while (worker.pending.size() - at >= sizeof header) {
            std::memcpy(&header, worker.pending.data() + at, sizeof header);
            const std::size_t size = sizeof header + std::size_t{header.outSize} + header.errSize;
            if (worker.pending.size() - at < size) break;
            JobResult result;
            result.crashed = header.outcome == kCrashedOnWire;
            if (!result.crashed) result.outcome = static_cast<JobOutcome>(header.outcome);
            result.out.assign(worker.pending, at + sizeof header, header.outSize);
            (result.crashed ? result.crash : result.err)
                .assign(worker.pending, at + sizeof header + header.outSize, header.errSize);
            finished_.emplace(static_cast<std::size_t>(header.index), std::move(result));
            ++worker.next;
            at += size;
        }
        worker.pending.erase(0, at);
    }

    void Report() {
        for (auto it = finished_.find(reported_); it != finished_.end(); it = finished_.find(reported_)) {
            sink_(reported_, it->second);
            finished_.erase(it);
            ++reported_;
        }
    }

    std::size_t count_;
    const Job& job_;
    const ResultSink& sink_;
    std::vector<std::vector<std::size_t>> shares_;
    std::vector<Worker> workers_;
    std::size_t reported_ = 0;
    std::map<std::size_t, JobResult> finished_;
};

}  // namespace

void RunJobs(std::size_t count, int workers, const std::vector<std::string>& keys, const Job& job,
             const ResultSink& sink) {
    if (workers <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) sink(i, RunGuarded(job, i));
        return;
    }
    Pool pool(count, std::min(count, static_cast<std::size_t>(workers)), keys, job, sink);
    pool.Run();
}

}  // namespace tarnwick::cli
