// Worker processes of batch conversion: every job reported once, in order, whatever dies.

#include "cli/job_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "support/temp_dir.h"

namespace tarnwick::cli {
namespace {

struct Reported {
    std::vector<std::size_t> order;
    std::vector<JobResult> results;
};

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

TEST(JobRunner, ResultsComeBackInIndexOrderFromOtherProcesses) {
    const pid_t self = getpid();
    for (int workers : {1, 2, 3, 8}) {
        const Reported r = RunAll(25, workers, {}, [&](std::size_t i) {
            JobResult result;
            result.outcome = static_cast<JobOutcome>(i % 3);
            result.out = "out " + std::to_string(i) + "\n";
            result.err = std::string(i * 700, 'e');  // some longer than a pipe takes in one write
            if (getpid() != self) result.out += "elsewhere";
            return result;
        });
        ASSERT_EQ(r.order, Indices(25)) << workers;
        for (std::size_t i = 0; i < 25; ++i) {
            EXPECT_EQ(r.results[i].outcome, static_cast<JobOutcome>(i % 3));
            EXPECT_EQ(r.results[i].out, "out " + std::to_string(i) + "\n" + (workers > 1 ? "elsewhere" : ""));
            EXPECT_EQ(r.results[i].err.size(), i * 700);
            EXPECT_FALSE(r.results[i].crashed);
        }
    }
}

TEST(JobRunner, AJobThatKillsItsWorkerIsReportedAndTheRestStillRun) {
    const std::set<std::size_t> deadly = {0, 4, 5, 18, 19};
    const Reported r = RunAll(20, 2, {}, [&](std::size_t i) {
        if (deadly.count(i)) kill(getpid(), SIGKILL);
        JobResult result;
        result.out = std::to_string(i);
        return result;
    });
    ASSERT_EQ(r.order, Indices(20));
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(r.results[i].crashed, deadly.count(i) == 1) << i;
        EXPECT_EQ(r.results[i].out, deadly.count(i) ? "" : std::to_string(i)) << i;
    }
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
            EXPECT_EQ(r.results[i].out, i == 2 ? "" : std::to_string(i)) << i;
        }
        EXPECT_EQ(r.results[2].crash, "exception: no luck");
    }
}

// Killed workers are told by their signal; one that cannot send its result back blames the
// job whose result was lost, not the next one.
TEST(JobRunner, AWorkerThatEndsEarlyBlamesTheRightJobWithItsEnding) {
    const Reported r = RunAll(8, 2, {}, [&](std::size_t i) {
        if (i == 2) kill(getpid(), SIGKILL);
        if (i == 5)
            for (int fd = 3; fd < 1024; ++fd) close(fd);  // the result pipe among them
        JobResult result;
        result.out = std::to_string(i);
        return result;
    });
    ASSERT_EQ(r.order, Indices(8));
    for (std::size_t i = 0; i < 8; ++i) {
        const bool lost = i == 2 || i == 5;
        EXPECT_EQ(r.results[i].crashed, lost) << i;
        EXPECT_EQ(r.results[i].out, lost ? "" : std::to_string(i)) << i;
    }
    EXPECT_EQ(r.results[2].crash, "killed by signal 9");
    EXPECT_EQ(r.results[5].crash, "its result could not be passed back");
}

TEST(JobRunner, JobsOfOneKeyRunOneAfterAnotherInIndexOrder) {
    testing::TempDir dir;
    const std::string log = (dir.path() / "log").string();
    // Jobs 1, 4, 6 and 7 share a key; each notes its start and end in a shared log.
    const std::vector<std::string> keys = {"", "k", "", "", "k", "", "k", "k", ""};
    RunAll(keys.size(), 3, keys, [&](std::size_t i) {
        if (!keys[i].empty()) {
            std::ofstream(log, std::ios::app) << "start " << i << "\n";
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
