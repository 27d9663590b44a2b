#pragma once
// Shared pieces of the fuzz targets: a private scratch folder and whole-file helpers.
// A broken property ends the run through Fail, which libFuzzer records as a finding.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/error.h"

namespace tarnwick::fuzz {

// A folder of this process, made on first use under $TARNWICK_FUZZ_TMP (or /dev/shm when
// it exists, else the system's temporary folder) and removed at exit.
const std::string& ScratchDir();

void WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size);
std::vector<uint8_t> ReadWholeFile(const std::string& path);

[[noreturn]] void Fail(const std::string& what);

// Ends the run unless a reader's refusal is of one of the kinds `expected`.
void ExpectRefusal(const Error& error, std::initializer_list<ErrorCode> expected);

// Whether every one of `count` pixel words has a top byte in `allowed` (a bit per value
// 0 and 0xFF: 1 allows 0x00, 2 allows 0xFF, 3 both), ignoring words equal to `skip`.
// Built without the fuzzer's coverage hooks: a megapixel picture is checked in
// milliseconds, not in a second.
bool TopBytesAre(const uint32_t* pixels, int64_t count, int allowed, uint32_t skip);

}  // namespace tarnwick::fuzz
