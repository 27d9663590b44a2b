/*
 * Decides where a command's output goes and whether that place is one of its inputs; OutputTarget
 * picks the name, and NamingOf tells from the same -o value who chose it.
 */
#include "cli/output_target.h"

#include <sys/stat.h>

namespace tarnwick::cli {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string OutputTarget(const Operand& input, const std::optional<std::string>& output, const std::string& extension) {
    if (!output || output->empty()) return OutputBase(input, std::nullopt) + extension;
    // A path that does not exist is no folder, so it is taken as the file's name.
    if (!IsFolder(*output)) return *output;
    return OutputBase(input, output) + extension;
}

Naming NamingOf(const std::string& target, const std::optional<std::string>& output) {
    return output && target == *output ? Naming::ByUser : Naming::FromInput;
}

bool IsOneOfInputs(const std::string& target, const std::vector<std::string>& inputs) {
    struct stat out {};
    if (::stat(target.c_str(), &out) != 0) return false;
    // Device and inode see through links and differing spellings of a path; an input that cannot
    // be examined is passed over.
    for (const std::string& input : inputs) {
        struct stat in {};
        if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return true;
    }
    return false;
}

}  // namespace tarnwick::cli
