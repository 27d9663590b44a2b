#pragma once
// Hunks decompressed ahead of need, on a thread of their own, into a bounded store that a
// read takes them from: the hunks of the files a user is likely to look at next. Reads
// never wait on it; a hunk still being decompressed when a read wants it is the read's own.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

class HunkReadAhead {
public:
    // `decode` writes a hunk's `hunkBytes` bytes, checked, and says whether it could; it is
    // called on the store's thread only. The store keeps at most `capacity` hunks.
    using Decode = std::function<bool(uint32_t hunk, uint8_t* out)>;
    HunkReadAhead(uint32_t hunkBytes, std::size_t capacity, Decode decode);
    // Waits for the hunk in hand, if any, and ends the thread.
    ~HunkReadAhead();
    HunkReadAhead(const HunkReadAhead&) = delete;
    HunkReadAhead& operator=(const HunkReadAhead&) = delete;

    std::size_t Capacity() const { return capacity_; }
    // Whether the store holds `hunk`.
    bool Holds(uint32_t hunk);
    // The hunks to decompress next, in order, in place of those not yet begun; at most
    // Capacity() of them are taken.
    void Request(std::vector<uint32_t> hunks);
    // The hunk's bytes, taken out of the store; nothing when it does not hold them.
    std::unique_ptr<uint8_t[]> Take(uint32_t hunk);

private:
    struct Stored {
        uint32_t hunk;
        std::unique_ptr<uint8_t[]> bytes;
    };
    void Run(std::stop_token stop);

    const uint32_t hunkBytes_;
    const std::size_t capacity_;
    const Decode decode_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<uint32_t> wanted_;
    std::deque<Stored> store_;  // oldest first
    std::jthread thread_;       // last: it starts once every other member is set, and ends first
};

}  // namespace tarnwick
