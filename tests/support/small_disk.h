#pragma once
// Full disks for the tests: a child process whose writes stop at a size, or that sees a
// tiny file system mounted over a folder. Nothing outlives the child.

#include <cstdint>
#include <filesystem>
#include <functional>

namespace tarnwick::testing {

// The child could not mount a file system (no mount namespace for this user).
constexpr int kNoSmallFileSystem = 77;

// Runs `body` in a child whose files can grow to `bytes` only (writes past it fail with
// EFBIG instead of a signal). The child's exit status: body's result, 255 when it crashed.
int WithFileSizeLimit(uint64_t bytes, const std::function<int()>& body);

// Runs `body` in a child that has a tmpfs of `bytes` (and of `files` files, when not 0)
// mounted over `folder`, in a mount namespace of its own. kNoSmallFileSystem when none can
// be mounted.
int InSmallFileSystem(const std::filesystem::path& folder, uint64_t bytes, const std::function<int()>& body,
                      uint64_t files = 0);

}  // namespace tarnwick::testing
