/*
 * Keeps a process-wide table of file names that a signal handler unlinks before the signal ends
 * the process. The constructor claims a slot, copies the name in and publishes it; Release() frees
 * the slot and leaves the file alone. The atomic slot states are all that orders the copying
 * against the handler.
 */
#include "core/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace tarnwick {
namespace {

// A handler may only touch memory that is there already: a fixed table of names.
constexpr int kSlots = 32;
constexpr std::size_t kPathBytes = 4096;
// kFilling marks a slot already claimed whose name is still being copied; the handler passes over
// it and so can't unlink half a name.
enum SlotState : int { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathBytes];
};

Slot slots[kSlots];
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveHeldFiles(int signal) {
    const int saved = errno;
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == kHeld) ::unlink(slot.path);
    errno = saved;
    // SA_RESETHAND has put the default action back: the signal ends the process as it
    // would have without us.
    ::raise(signal);
}

void InstallHandlers() {
    for (const int signal : kSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = RemoveHeldFiles;
        // SA_NODEFER leaves the signal unblocked inside the handler, so the raise there takes
        // effect at once.
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

InterruptCleanup::InterruptCleanup(const std::string& path) {
    // A name of 4095 bytes is the longest that fits with its terminating zero.
    if (path.size() >= kPathBytes) return;
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        // Release order makes the whole name visible to a handler whose acquire load sees kHeld.
        slots[i].state.store(kHeld, std::memory_order_release);
        slot_ = i;
        return;
    }
}

InterruptCleanup& InterruptCleanup::operator=(InterruptCleanup&& other) noexcept {
    if (this != &other) {
        Release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void InterruptCleanup::Release() {
    if (slot_ >= 0) slots[slot_].state.store(kFree, std::memory_order_release);
    slot_ = -1;
}

}  // namespace tarnwick
