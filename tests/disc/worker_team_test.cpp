// The team that decompresses a read's hunks: every job run once per call, call after call,
// on workers it names, and the kept threads working beside the caller.

#include "disc/worker_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

TEST(WorkerTeam, RunsEveryJobOnceInEachCall) {
    for (const unsigned helpers : {0u, 1u, 3u}) {
        WorkerTeam team(helpers);
        ASSERT_LE(team.Workers(), helpers + 1);
        for (std::size_t count = 0; count < 40; ++count) {
            std::vector<std::atomic<int>> runs(count);
            std::atomic<bool> workerInRange{true};
            team.Run(count, [&](std::size_t index, unsigned worker) {
                ++runs[index];
                if (worker >= team.Workers()) workerInRange = false;
            });
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << "job " << i << " of " << count;
            EXPECT_TRUE(workerInRange);
        }
    }
}

// Job 0 waits for job 1 to start: it can only when a kept thread takes it beside the caller.
TEST(WorkerTeam, KeptThreadsRunJobsBesideTheCaller) {
    WorkerTeam team(1);
    ASSERT_EQ(team.Workers(), 2u);
    for (int call = 0; call < 20; ++call) {
        std::atomic<bool> secondStarted{false}, sawSecond{false};
        team.Run(2, [&](std::size_t index, unsigned) {
            if (index == 1) {
                secondStarted = true;
                return;
            }
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!secondStarted && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
            sawSecond = secondStarted.load();
        });
        EXPECT_TRUE(sawSecond) << "call " << call;
    }
}

}  // namespace
}  // namespace tarnwick
