#pragma once
// Runs numbered jobs in worker processes and hands their results back in job order.
//
// The readers keep their state in process-wide records, so two files can only be read at
// once in two processes; each worker is a fork of this one and so sees every job's data.

#include <cstddef>
#include <cstdint>
#include <functional>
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
    bool crashed = false;  // the job did not end: its worker died, or it threw
    std::string crash;     // with crashed, how: "killed by signal 9", "exception: ..."
};

using Job = std::function<JobResult(std::size_t index)>;
using ResultSink = std::function<void(std::size_t index, const JobResult& result)>;

// Runs job(0) ... job(count - 1) in up to `workers` processes (in this process when
// `workers` is 1) and calls sink in this process for each, in index order. A job that
// throws, or whose worker dies, is reported as crashed; the other jobs still run. Jobs with the
// same non-empty key never run at the same time and run in index order, so the last one's
// output file is the one that stays, as in a run of one worker.
void RunJobs(std::size_t count, int workers, const std::vector<std::string>& keys, const Job& job,
             const ResultSink& sink);

}  // namespace tarnwick::cli
