#pragma once
// Temporary files that an interrupted run must not leave behind: while a name is held here,
// SIGINT, SIGTERM or SIGHUP remove the file before the signal ends the process as it would
// have. Signals the process ignores or handles itself are left alone.

#include <string>

namespace tarnwick {

class InterruptCleanup {
public:
    InterruptCleanup() = default;
    // Holds `path` until Release() or destruction. Holds nothing when every place is taken
    // or the name is too long: the file is then left as before.
    explicit InterruptCleanup(const std::string& path);
    ~InterruptCleanup() { Release(); }
    InterruptCleanup(InterruptCleanup&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    InterruptCleanup& operator=(InterruptCleanup&& other) noexcept;
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // The file is no longer this process's to remove (renamed, or removed already).
    void Release();

private:
    int slot_ = -1;
};

}  // namespace tarnwick
