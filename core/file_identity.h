#pragma once
// Telling whether two names are the same file (device and inode), so that no output of a
// run replaces one of its inputs.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/error.h"

namespace tarnwick {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The file a name leads to, links followed; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The name itself: a link is its own file.
std::optional<FileIdentity> IdentityOfName(const std::string& path);

// The inputs of one run.
class InputIdentities {
public:
    void Add(const std::string& path);
    void Add(FileIdentity identity) { inputs_.insert(identity); }
    // Refused when `target` is, by its own name, one of the inputs (a hard link, or the
    // input itself). A link standing there is not: it is replaced, never followed.
    Status CheckTarget(const std::string& target) const;

private:
    std::set<FileIdentity> inputs_;
};

}  // namespace tarnwick
