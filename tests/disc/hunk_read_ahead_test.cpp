// The store of hunks read ahead, with a decoder the test controls: the order hunks are
// decoded in, a newer request taking the place of an older one, the store's bound, and
// failed hunks left out.

#include "disc/hunk_read_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

constexpr uint32_t kHunkBytes = 64;

// Waits for the store's thread to get somewhere; a generous bound, so that a fault shows as
// a failure rather than a hang.
template <typename Done>
bool Eventually(Done done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Decodes hunk h as 64 bytes of h, fails hunks at or past 100, and notes the order.
struct Decoder {
    std::mutex mutex;
    std::vector<uint32_t> order;

    HunkReadAhead::Decode Function() {
        return [this](uint32_t hunk, uint8_t* out) {
            {
                const std::lock_guard lock(mutex);
                order.push_back(hunk);
            }
            std::memset(out, static_cast<int>(hunk), kHunkBytes);
            return hunk < 100;
        };
    }
    std::vector<uint32_t> Order() {
        const std::lock_guard lock(mutex);
        return order;
    }
};

TEST(HunkReadAhead, DecodesTheRequestedHunksInOrderAndHandsEachOutOnce) {
    Decoder decoder;
    HunkReadAhead ahead(kHunkBytes, 8, decoder.Function());
    ahead.Request({3, 1, 2});
    ASSERT_TRUE(Eventually([&] { return ahead.Holds(2); }));
    EXPECT_EQ(decoder.Order(), (std::vector<uint32_t>{3, 1, 2}));
    const std::unique_ptr<uint8_t[]> three = ahead.Take(3);
    ASSERT_TRUE(three);
    EXPECT_EQ(std::vector<uint8_t>(three.get(), three.get() + kHunkBytes), std::vector<uint8_t>(kHunkBytes, 3));
    EXPECT_FALSE(ahead.Take(3));
    EXPECT_FALSE(ahead.Take(4));
    // One held already is not decoded again.
    ahead.Request({1, 5});
    ASSERT_TRUE(Eventually([&] { return ahead.Holds(5); }));
    EXPECT_EQ(decoder.Order(), (std::vector<uint32_t>{3, 1, 2, 5}));
}

TEST(HunkReadAhead, ALaterRequestTakesThePlaceOfHunksNotBegun) {
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<uint32_t> order;
    HunkReadAhead ahead(kHunkBytes, 8, [&](uint32_t hunk, uint8_t* out) {
        order.push_back(hunk);
        if (order.size() == 1) {
            started.set_value();
            released.wait();
        }
        std::memset(out, 0, kHunkBytes);
        return true;
    });
    ahead.Request({1, 2, 3});
    started.get_future().wait();
    ahead.Request({7});
    release.set_value();
    ASSERT_TRUE(Eventually([&] { return ahead.Holds(7); }));
    EXPECT_TRUE(ahead.Holds(1));
    EXPECT_FALSE(ahead.Holds(2));
    EXPECT_FALSE(ahead.Holds(3));
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 7}));
}

TEST(HunkReadAhead, HoldsAtMostItsCapacityAndNoFailedHunk) {
    Decoder decoder;
    HunkReadAhead ahead(kHunkBytes, 2, decoder.Function());
    // A request longer than the store is cut to its size.
    ahead.Request({100, 1, 2});
    ASSERT_TRUE(Eventually([&] { return ahead.Holds(1); }));
    EXPECT_FALSE(ahead.Holds(100));
    ahead.Request({3, 4});
    ASSERT_TRUE(Eventually([&] { return ahead.Holds(4); }));
    EXPECT_EQ(decoder.Order(), (std::vector<uint32_t>{100, 1, 3, 4}));
    // The oldest went first.
    EXPECT_FALSE(ahead.Holds(1));
    EXPECT_TRUE(ahead.Holds(3));
}

}  // namespace
}  // namespace tarnwick
