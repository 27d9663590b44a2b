#pragma once
// Runs numbered jobs on worker threads and hands their results back in job order.
//
// Threads, not processes: measured on a folder of 2,000 pictures with two jobs, worker
// processes took longer and more processor time (forking, copying every result through a
// pipe) than threads. The price is that a reader that crashed would end the whole run,
// where a process would have taken only its file down; a job that throws is still
// reported and the others still run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::cli {

// How a job ended, for the caller's counts: done, passed over (not a file the job is
// for), or failed.
enum class JobOutcome : int32_t { Done, Skipped, Failed };

struct JobResult {
    JobOutcome outcome = JobOutcome::Done;
    std::string out;  // for standard output
    std::string err;  // for standard error
    bool crashed = false;  // the job threw instead of returning
    std::string crash;     // with crashed, how: "exception: ..."
};

using Job = std::function<JobResult(std::size_t index)>;
using ResultSink = std::function<void(std::size_t index, const JobResult& result)>;

// Runs job(0) ... job(count - 1) on up to `workers` threads (on this one when `workers` is
// 1) and calls sink on this thread for each, in index order; jobs must not share what they
// change without a lock. A job that throws is reported as crashed; the other jobs still
// run. Jobs with the same non-empty key never run at the same time and run in index order,
// so the last one's output file is the one that stays, as in a run of one worker.
void RunJobs(std::size_t count, int workers, const std::vector<std::string>& keys, const Job& job,
             const ResultSink& sink);

// The value of -j: a whole number from 1 to 1024, else nothing.
std::optional<int> ParseJobs(const std::string& text);
// The default of -j: one job per processor.
int ProcessorCount();

}  // namespace tarnwick::cli
