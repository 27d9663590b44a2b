/*
 * Decodes requested hunks on one worker thread and keeps the results until a caller takes them.
 * Request replaces the list of wanted hunks and wakes the thread; Run works from the front of that
 * list and appends each decoded hunk to the store, which Take empties. One mutex guards both
 * lists, and decoding happens outside it.
 */
#include "disc/hunk_read_ahead.h"

#include <algorithm>

namespace tarnwick {

// At least 1, because with 0 the full-store check in Run would pop from an empty deque.
HunkReadAhead::HunkReadAhead(uint32_t hunkBytes, std::size_t capacity, Decode decode)
    : hunkBytes_(hunkBytes), capacity_(std::max<std::size_t>(capacity, 1)), decode_(std::move(decode)) {}

HunkReadAhead::~HunkReadAhead() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

bool HunkReadAhead::Holds(uint32_t hunk) {
    const std::lock_guard lock(mutex_);
    return std::any_of(store_.begin(), store_.end(), [&](const Stored& s) { return s.hunk == hunk; });
}

void HunkReadAhead::Request(std::vector<uint32_t> hunks) {
    // Anything beyond the capacity would only push out hunks decoded earlier from this same list.
    if (hunks.size() > capacity_) hunks.resize(capacity_);
    {
        const std::lock_guard lock(mutex_);
        wanted_.assign(hunks.begin(), hunks.end());
        // Started on the first request, so that an image only listed never has the thread.
        if (!thread_.joinable() && !wanted_.empty()) thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
    wake_.notify_one();
}

std::unique_ptr<uint8_t[]> HunkReadAhead::Take(uint32_t hunk) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(store_.begin(), store_.end(), [&](const Stored& s) { return s.hunk == hunk; });
    if (found == store_.end()) return nullptr;
    // Ownership passes to the caller, so a second Take of the same hunk gives null until it is
    // decoded again.
    std::unique_ptr<uint8_t[]> bytes = std::move(found->bytes);
    store_.erase(found);
    return bytes;
}

void HunkReadAhead::Run(std::stop_token stop) {
    std::unique_ptr<uint8_t[]> spare;
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [&] { return !wanted_.empty(); })) {
        const uint32_t hunk = wanted_.front();
        wanted_.pop_front();
        if (std::any_of(store_.begin(), store_.end(), [&](const Stored& s) { return s.hunk == hunk; })) continue;
        // A buffer left by a failed decode is used again; a stored one was moved away, which
        // leaves `spare` null.
        if (!spare) spare.reset(new uint8_t[hunkBytes_]);
        // Unlocked while decoding, so that Take, Holds and Request need not wait for it.
        lock.unlock();
        const bool decoded = decode_(hunk, spare.get());
        lock.lock();
        // A damaged hunk is left for the read to refuse with its own message.
        if (!decoded) continue;
        if (store_.size() == capacity_) store_.pop_front();
        store_.push_back({hunk, std::move(spare)});
    }
}

}  // namespace tarnwick
