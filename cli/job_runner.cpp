#include "cli/job_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <unordered_map>

namespace tarnwick::cli {
namespace {

bool WriteFull(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// False at the end of the pipe or on an error.
bool ReadFull(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A result travels as: kind, length of out, length of err (32 bits each), then the texts.
struct ResultHeader {
    int32_t kind;
    uint32_t outSize;
    uint32_t errSize;
};

[[noreturn]] void ServeJobs(int jobs, int results, const Job& job) {
    uint64_t index = 0;
    while (ReadFull(jobs, &index, sizeof index)) {
        const JobResult result = job(static_cast<std::size_t>(index));
        const ResultHeader header{result.kind, static_cast<uint32_t>(result.out.size()),
                                  static_cast<uint32_t>(result.err.size())};
        if (!WriteFull(results, &header, sizeof header) || !WriteFull(results, result.out.data(), result.out.size()) ||
            !WriteFull(results, result.err.data(), result.err.size()))
            break;
    }
    // _exit: the parent's buffers and records are not this process's to flush or tear down.
    _exit(0);
}

std::optional<JobResult> ReceiveResult(int fd) {
    ResultHeader header{};
    if (!ReadFull(fd, &header, sizeof header)) return std::nullopt;
    JobResult result;
    result.kind = header.kind;
    result.out.resize(header.outSize);
    result.err.resize(header.errSize);
    if (!ReadFull(fd, result.out.data(), header.outSize) || !ReadFull(fd, result.err.data(), header.errSize))
        return std::nullopt;
    return result;
}

struct Worker {
    pid_t pid = -1;
    int jobs = -1;     // our end: job numbers to the worker
    int results = -1;  // our end: results from the worker
    std::optional<std::size_t> busyWith;
};

void Retire(Worker& worker) {
    if (worker.pid < 0) return;
    close(worker.jobs);
    close(worker.results);
    waitpid(worker.pid, nullptr, 0);
    worker = Worker{};
}

bool Spawn(Worker& worker, std::vector<Worker>& all, const Job& job) {
    int jobs[2], results[2];
    if (pipe2(jobs, O_CLOEXEC) != 0) return false;
    if (pipe2(results, O_CLOEXEC) != 0) {
        close(jobs[0]);
        close(jobs[1]);
        return false;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // A worker holding a sibling's job pipe open would keep that sibling from ever ending.
        for (const Worker& other : all)
            if (other.pid >= 0) {
                close(other.jobs);
                close(other.results);
            }
        close(jobs[1]);
        close(results[0]);
        ServeJobs(jobs[0], results[1], job);
    }
    close(jobs[0]);
    close(results[1]);
    if (pid < 0) {
        close(jobs[1]);
        close(results[0]);
        return false;
    }
    worker = Worker{pid, jobs[1], results[0], std::nullopt};
    return true;
}

class Pool {
public:
    Pool(std::size_t count, int workers, const std::vector<std::string>& keys, const Job& job, const ResultSink& sink)
        : count_(count), keys_(keys), job_(job), sink_(sink), workers_(static_cast<std::size_t>(workers)) {
        for (Worker& worker : workers_) Spawn(worker, workers_, job_);
    }
    ~Pool() {
        for (Worker& worker : workers_) Retire(worker);
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void Run() {
        while (reported_ < count_) {
            Dispatch();
            Collect();
            Report();
        }
    }

private:
    const std::string* KeyOf(std::size_t index) const {
        return index < keys_.size() && !keys_[index].empty() ? &keys_[index] : nullptr;
    }

    void Finish(std::size_t index, JobResult result) {
        if (const std::string* key = KeyOf(index))
            if (--busyKeys_[*key] == 0) busyKeys_.erase(*key);
        finished_.emplace(index, std::move(result));
    }

    void Dispatch() {
        bool anyAlive = false;
        for (Worker& worker : workers_) {
            if (worker.pid < 0) continue;
            anyAlive = true;
            if (worker.busyWith || next_ >= count_) continue;
            const std::string* key = KeyOf(next_);
            if (key && busyKeys_.count(*key)) return;  // waits for the earlier job of that key
            const uint64_t index = next_;
            if (!WriteFull(worker.jobs, &index, sizeof index)) {
                Lost(worker);
                continue;
            }
            if (key) ++busyKeys_[*key];
            worker.busyWith = next_++;
        }
        // No worker could be had: the rest runs here.
        if (!anyAlive)
            for (; next_ < count_; ++next_) finished_.emplace(next_, job_(next_));
    }

    void Collect() {
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& worker : workers_)
            if (worker.pid >= 0 && worker.busyWith) {
                fds.push_back({worker.results, POLLIN, 0});
                owners.push_back(&worker);
            }
        if (fds.empty()) return;
        if (poll(fds.data(), fds.size(), -1) < 0) return;  // interrupted: the loop comes back
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            Worker& worker = *owners[i];
            if (std::optional<JobResult> result = ReceiveResult(worker.results)) {
                Finish(*worker.busyWith, std::move(*result));
                worker.busyWith.reset();
            } else {
                Lost(worker);
            }
        }
    }

    // The worker died: its job is reported as crashed and a fresh worker takes its place.
    void Lost(Worker& worker) {
        if (worker.busyWith) {
            JobResult crashed;
            crashed.crashed = true;
            Finish(*worker.busyWith, std::move(crashed));
        }
        Retire(worker);
        Spawn(worker, workers_, job_);
    }

    void Report() {
        for (auto it = finished_.find(reported_); it != finished_.end(); it = finished_.find(reported_)) {
            sink_(reported_, it->second);
            finished_.erase(it);
            ++reported_;
        }
    }

    std::size_t count_;
    const std::vector<std::string>& keys_;
    const Job& job_;
    const ResultSink& sink_;
    std::vector<Worker> workers_;
    std::size_t next_ = 0;
    std::size_t reported_ = 0;
    std::map<std::size_t, JobResult> finished_;
    std::unordered_map<std::string, int> busyKeys_;
};

}  // namespace

void RunJobs(std::size_t count, int workers, const std::vector<std::string>& keys, const Job& job,
             const ResultSink& sink) {
    if (workers <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) sink(i, job(i));
        return;
    }
    // A worker that dies must show up as a failed write, not end this process.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    {
        Pool pool(count, workers > static_cast<int>(count) ? static_cast<int>(count) : workers, keys, job, sink);
        pool.Run();
    }
    sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace tarnwick::cli
