// Worker threads of batch conversion: every job reported once, in order, whatever throws.

#include "cli/job_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace tarnwick::cli {
namespace {

// The two vectors run in step: results[k] came with index order[k]. The tests first check that
// order is 0, 1, 2 and so on, and from then on may read results[i] as the result of job i.
struct Reported {
    std::vector<std::size_t> order;
    std::vector<JobResult> results;
};

// The callback appends to both vectors without a lock, so the tests rely on RunJobs reporting one
// job at a time and being done with the callback when it returns.
Reported RunAll(std::size_t count, int workers, const std::vector<std::string>& keys, const Job& job) {
    Reported reported;
    RunJobs(count, workers, keys, job, [&](std::size_t index, const JobResult& result) {
        reported.order.push_back(index);
        reported.results.push_back(result);
    });
    return reported;
}

std::vector<std::size_t> Indices(std::size_t count) {
    std::vector<std::size_t> indices(count);
    for (std::size_t i = 0; i < count; ++i) indices[i] = i;
    return indices;
}

TEST(JobRunner, ResultsComeBackInIndexOrderFromOtherThreads) {
    const std::thread::id self = std::this_thread::get_id();
    for (int workers : {1, 2, 3, 8}) {
        const Reported r = RunAll(25, workers, {}, [&](std::size_t i) {
            JobResult result;
            // Neighbouring jobs differ in outcome and in text, so a result reported under the
            // wrong index shows up. The err text grows from 0 to 24 * 700 = 16800 bytes, which
            // covers both empty and long output.
            result.outcome = static_cast<JobOutcome>(i % 3);
            result.out = "out " + std::to_string(i) + "\n";
            result.err = std::string(i * 700, 'e');
            // With one worker the jobs must run on the calling thread, and with more they must
            // not. The expected text below adds "elsewhere" only for workers > 1.
            if (std::this_thread::get_id() != self) result.out += "elsewhere";
            return result;
        });
        // This has to be an ASSERT: the loop below indexes results up to 24 and would read past
        // the end if fewer had been reported.
        ASSERT_EQ(r.order, Indices(25)) << workers;
        for (std::size_t i = 0; i < 25; ++i) {
            EXPECT_EQ(r.results[i].outcome, static_cast<JobOutcome>(i % 3));
            EXPECT_EQ(r.results[i].out, "out " + std::to_string(i) + "\n" + (workers > 1 ? "elsewhere" : ""));
            EXPECT_EQ(r.results[i].err.size(), i * 700);
            EXPECT_FALSE(r.results[i].crashed);
        }
    }
}

// Job 0 waits for job 1 to start: with two workers it does, with one it never would.
TEST(JobRunner, TwoWorkersRunTwoJobsAtOnce) {
    std::mutex mutex;
    std::condition_variable started;
    bool secondStarted = false;
    const Reported r = RunAll(2, 2, {}, [&](std::size_t i) {
        JobResult result;
        // The lock is held for the whole job, but wait_for gives it up while waiting, so job 1 can
        // get in and set the flag. The predicate also covers job 1 having run first, when its
        // notify finds nobody waiting. The ten seconds turn a hang into a Failed outcome.
        std::unique_lock<std::mutex> lock(mutex);
        if (i == 1) {
            secondStarted = true;
            started.notify_all();
        } else if (!started.wait_for(lock, std::chrono::seconds(10), [&] { return secondStarted; })) {
            result.outcome = JobOutcome::Failed;
        }
        return result;
    });
    ASSERT_EQ(r.order, Indices(2));
    EXPECT_EQ(r.results[0].outcome, JobOutcome::Done);
}

TEST(JobRunner, AJobThatThrowsIsReportedAsCrashedWithItsMessage) {
    for (int workers : {1, 2}) {
        const Reported r = RunAll(6, workers, {}, [&](std::size_t i) {
            if (i == 2) throw std::runtime_error("no luck");
            JobResult result;
            result.out = std::to_string(i);
            return result;
        });
        ASSERT_EQ(r.order, Indices(6));
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(r.results[i].crashed, i == 2) << i;
            // The throw comes before any result is returned, so job 2 has empty output, while the
            // jobs after it still run and report theirs.
            EXPECT_EQ(r.results[i].out, i == 2 ? "" : std::to_string(i)) << i;
        }
        EXPECT_EQ(r.results[2].crash, "exception: no luck");
    }
}

TEST(JobRunner, JobsOfOneKeyRunOneAfterAnotherInIndexOrder) {
    testing::TempDir dir;
    const std::string log = (dir.path() / "log").string();
    // Jobs 1, 4, 6 and 7 share a key; each notes its start and end in a shared log.
    const std::vector<std::string> keys = {"", "k", "", "", "k", "", "k", "k", ""};
    RunAll(keys.size(), 3, keys, [&](std::size_t i) {
        if (!keys[i].empty()) {
            std::ofstream(log, std::ios::app) << "start " << i << "\n";
            // The pause holds the job open long enough for a wrongly parallel job of the same key
            // to put its own start before this end. The temporary stream above has already closed,
            // so the start line is in the file by now.
            usleep(20000);
            std::ofstream(log, std::ios::app) << "end " << i << "\n";
        }
        return JobResult{};
    });
    std::ifstream in(log);
    std::string line, all;
    while (std::getline(in, line)) all += line + ";";
    EXPECT_EQ(all, "start 1;end 1;start 4;end 4;start 6;end 6;start 7;end 7;");
}

}  // namespace
}  // namespace tarnwick::cli
