/*
 * Forks a child, restricts its disk space by a file size limit or a small mounted file system,
 * runs the body there and returns the exit status. The restrictions belong to the child, so the
 * test process keeps its own disk. Whatever the body changes in memory is lost with the child.
 */
#include "support/small_disk.h"

#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::testing {

namespace {

int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return 255;
    if (pid == 0) {
        int code = 255;
        try {
            code = body();
        } catch (...) {
        }
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent,
        // which would otherwise take effect twice.
        _exit(code);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is repeated.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // Only the low eight bits of a status survive, so 256 would arrive as 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace

int WithFileSizeLimit(uint64_t bytes, const std::function<int()>& body) {
    return InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 254;
        return body();
    });
}

int InSmallFileSystem(const std::filesystem::path& folder, uint64_t bytes, const std::function<int()>& body,
                      uint64_t files) {
    return InChild([&] {
        // The namespace must come first, since the mounts below would otherwise act on the
        // parent's.
        if (unshare(CLONE_NEWNS) != 0) return kNoSmallFileSystem;
        // Keep the mount from reaching the parent's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kNoSmallFileSystem;
        std::string options = "size=" + std::to_string(bytes);
        if (files > 0) options += ",nr_inodes=" + std::to_string(files);
        if (mount("tarnwick-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return kNoSmallFileSystem;
        return body();
    });
}

}  // namespace tarnwick::testing
