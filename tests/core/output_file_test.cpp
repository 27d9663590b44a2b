// Outputs written whole or not at all: targets that are not regular files are written into,
// never renamed over, and an interrupted run leaves no temporary file behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Lists hidden names too, so a temporary file starting with a dot would be counted. The order of
// directory_iterator is unspecified, which is why callers compare only the number of names or an
// empty list.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// Everything that arrives on `fd` until its writers close it.
std::string ReadToEnd(int fd) {
    std::string text;
    char block[4096];
    // read gives 0 once every write end is closed and -1 on an error, and both end the loop. A
    // caller that holds a write end itself must close it first, or this waits forever.
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
    return text;
}

TEST(OutputFile, AnInterruptedWriteLeavesNothingBehind) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const std::string target = (dir.path() / "out.wav").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child writes 1 MiB but never commits, so the signal arrives while the output is
            // unfinished.
            auto out = OutputFile::Create(target, Naming::FromInput);
            const std::vector<char> block(1 << 20, 'x');
            // _exit skips the destructors and the test framework's own shutdown, so the child
            // cannot delete the folder that the parent is about to inspect. Status 10 means that
            // the write failed, 11 that the process outlived the signal.
            if (!out || !out->Write(block.data(), block.size())) ::_exit(10);
            ::raise(signal);
            ::_exit(11);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Cleaning up must not swallow the signal: the parent has to see a death by that same
        // signal, not an ordinary exit.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
    }
}

TEST(OutputFile, ACommittedOutputReplacesAFileOrALinkToOne) {
    TempDir dir;
    const std::string old = dir.Write("old", {1});
    const std::string linked = (dir.path() / "linked").string();
    fs::create_symlink("old", linked);
    for (const std::string& target : {old, linked, (dir.path() / "new").string()}) {
        ASSERT_TRUE(WriteWholeFile(target, "abc", 3, Naming::ByUser).ok()) << target;
        // For a link to a regular file the link itself is replaced, so the name no longer leads to
        // "old".
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(testing::ReadAll(target), (std::vector<uint8_t>{'a', 'b', 'c'}));
    }
    EXPECT_EQ(Names(dir.path()).size(), 3u);  // no temporary file stays
}

TEST(OutputFile, AFifoOrALinkToOneIsWrittenIntoAndStays) {
    TempDir dir;
    const std::string fifo = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = (dir.path() / "to-pipe").string();
    fs::create_symlink("pipe", link);
    for (const std::string& target : {fifo, link}) {
        SCOPED_TRACE(target);
        // Opening a FIFO for reading blocks until a writer opens it, so the reader needs a thread
        // of its own beside the write below.
        auto reader = std::async(std::launch::async, [&] {
            const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            std::string text = ReadToEnd(fd);
            ::close(fd);
            return text;
        });
        ASSERT_TRUE(WriteWholeFile(target, "sound", 5, Naming::ByUser).ok());
        // get returns only after the reader has seen the end of the data, so the writer must have
        // closed the FIFO as well as filled it.
        EXPECT_EQ(reader.get(), "sound");
        struct stat st {};
        ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Names(dir.path()).size(), 2u);
}

// /dev/stdout is a link to /proc/self/fd/1; the descriptor's own file takes the bytes.
TEST(OutputFile, ALinkToAnOpenDescriptorIsWrittenThroughIt) {
    TempDir dir;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const std::string link = (dir.path() / "stdout").string();
    fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), link);
    // Seven bytes fit into the pipe's buffer, so no reader has to run at the same time. The test's
    // own write end is closed afterwards because ReadToEnd would otherwise never see the end.
    const Status written = WriteWholeFile(link, "through", 7, Naming::ByUser);
    ::close(ends[1]);
    EXPECT_TRUE(written.ok()) << written.error().Message();
    EXPECT_EQ(ReadToEnd(ends[0]), "through");
    ::close(ends[0]);
    EXPECT_TRUE(fs::is_symlink(link));
}

// A name made from an input's never leads the bytes elsewhere: whatever stands there is
// replaced, and what it led to is left as it was.
TEST(OutputFile, ANameFromAnInputReplacesLinksAndSpecialFiles) {
    TempDir dir;
    const std::string fifo = (dir.path() / "pipe").string(), own = (dir.path() / "own-pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(own.c_str(), 0600), 0);
    const std::string victim = dir.Write("victim", {1, 2});
    int ends[2];
    // Non-blocking, so that reading the empty pipe at the end of the test returns at once instead
    // of hanging.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    // A non-blocking open for reading succeeds without a writer. With this reader present, bytes
    // sent through the link into the FIFO would be accepted and found below.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::vector<std::string> targets = {own};
    for (const std::string& to : {fifo, victim, "/proc/self/fd/" + std::to_string(ends[1]), std::string("/dev/null")}) {
        // The list already holds one target, so the links are named link1 to link4.
        targets.push_back((dir.path() / ("link" + std::to_string(targets.size()))).string());
        fs::create_symlink(to, targets.back());
    }
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(WriteWholeFile(target, "abc", 3, Naming::FromInput).ok());
        struct stat st {};
        // lstat does not follow links, so a regular file here means that the name itself was
        // replaced.
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(testing::ReadAll(target), (std::vector<uint8_t>{'a', 'b', 'c'}));
    }
    char byte = 0;
    // A read of 0 means that the FIFO is empty and has no writer. The pipe below gives -1 instead,
    // because its write end is still open in this process.
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    EXPECT_EQ(::read(ends[0], &byte, 1), -1);
    EXPECT_EQ(testing::ReadAll(victim), (std::vector<uint8_t>{1, 2}));
    for (const int fd : {reader, ends[0], ends[1]}) ::close(fd);
}

// Device nodes of the null and full devices, made in the test's folder where allowed.
TEST(OutputFile, DevicesAreWrittenIntoAndTheirWriteErrorsTold) {
    TempDir dir;
    const std::string null = (dir.path() / "null").string(), full = (dir.path() / "full").string();
    // Making device nodes takes a privilege that ordinary users lack, hence the skip. With nodes
    // of its own, the test leaves the system's devices alone even if an output were renamed over
    // its target.
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 || ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here";
    EXPECT_TRUE(WriteWholeFile(null, "x", 1, Naming::ByUser).ok());
    // The full device fails every write with ENOSPC, and the message must carry that cause behind
    // the target's path.
    const Status failed = WriteWholeFile(full, "x", 1, Naming::ByUser);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().Message(), full + ": No space left on device");
    for (const std::string& device : {null, full}) {
        struct stat st {};
        ASSERT_EQ(::stat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
    }
    EXPECT_EQ(Names(dir.path()).size(), 2u);
}

}  // namespace
}  // namespace tarnwick
