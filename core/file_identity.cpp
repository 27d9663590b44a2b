/*
 * Identifies files by device and inode, so an input is recognised under another hard-linked name.
 * Inputs are recorded with links followed, while a target is looked up without following them.
 */
#include "core/file_identity.h"

#include <sys/stat.h>

namespace tarnwick {

namespace {

std::optional<FileIdentity> FromStat(int rc, const struct stat& st) {
    // After a failed call `st` holds nothing usable, so `rc` is tested first.
    if (rc != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st;
    const int rc = ::stat(path.c_str(), &st);
    return FromStat(rc, st);
}

std::optional<FileIdentity> IdentityOfName(const std::string& path) {
    struct stat st;
    const int rc = ::lstat(path.c_str(), &st);
    return FromStat(rc, st);
}

void InputIdentities::Add(const std::string& path) {
    // A path that can't be examined is skipped silently.
    if (const auto identity = IdentityOf(path)) inputs_.insert(*identity);
}

Status InputIdentities::CheckTarget(const std::string& target) const {
    if (inputs_.empty()) return {};
    const auto identity = IdentityOfName(target);
    // A target that doesn't exist yet has no identity and passes.
    if (identity && inputs_.count(*identity) != 0)
        return MakeError(ErrorCode::Refused, "not written: it is one of the input files").InFile(target);
    return {};
}

}  // namespace tarnwick
