#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdlib.h>

// The readers take memory whose size comes from a file with the non-throwing forms of new.
// Above kFuzzAllocationLimit they are told there is none, as a smaller machine would tell
// them: the refusal paths get exercised. The limit holds the largest CEL picture and the
// largest frame chunk; a stream picture declared larger (a 100-byte file may declare
// up to 2 GiB, and the reader clears it) would cost seconds per input under the sanitizers.
namespace {
constexpr std::size_t kFuzzAllocationLimit = std::size_t{4} << 20;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (size > kFuzzAllocationLimit) return nullptr;
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (size > kFuzzAllocationLimit) return nullptr;
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace tarnwick::fuzz {
namespace {

std::string MakeScratchDir() {
    namespace fs = std::filesystem;
    fs::path base;
    if (const char* chosen = std::getenv("TARNWICK_FUZZ_TMP"); chosen && *chosen) base = chosen;
    else if (fs::is_directory("/dev/shm")) base = "/dev/shm";
    else base = fs::temp_directory_path();
    std::error_code ec;
    fs::create_directories(base, ec);
    std::string pattern = (base / "tarnwick-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Fail("cannot make a scratch folder under " + base.string());
    return pattern;
}

void RemoveScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(ScratchDir(), ec);
}

}  // namespace

const std::string& ScratchDir() {
    static const std::string dir = MakeScratchDir();
    // Registered after `dir` is made, so it runs before `dir` is destroyed.
    [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveScratchDir) == 0;
    return dir;
}

void WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size) {
    // A new file each time: ext4 flushes a file cut to length 0 and written again when it is
    // closed, which would make the disk, not the reader, set the pace of a run.
    std::remove(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) Fail("cannot write " + path);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

__attribute__((no_sanitize("coverage"))) bool TopBytesAre(const uint32_t* pixels, int64_t count, int allowed,
                                                         uint32_t skip) {
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t top = pixels[i] >> 24;
        const bool ok = (top == 0 && (allowed & 1)) || (top == 0xFF && (allowed & 2)) || pixels[i] == skip;
        if (!ok) return false;
    }
    return true;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "tarnwick fuzz property broken: %s\n", what.c_str());
    std::abort();
}

void ExpectRefusal(const Error& error, std::initializer_list<ErrorCode> expected) {
    for (const ErrorCode code : expected)
        if (error.code == code) return;
    Fail("unexpected refusal: " + error.Message());
}

}  // namespace tarnwick::fuzz
