#pragma once
// BIG archives: probing a file and listing its header and members.
//
// Layout (big-endian): member count N, twelve zero bytes, then N entries of
// header ID, size and offset. No names are stored; members are named by index.

#include <cstdint>
#include <memory>
#include <string>

#include "archive/chunked_array.h"
#include "core/file.h"

namespace tarnwick {

struct archdata {
    uint32_t offset = 0;  // absolute position of the first byte in the archive file
    uint32_t size = 0;
    int32_t kind = 0;  // 0 the archive's header, 1 a member
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    std::string name;  // file name the entry is extracted under
    std::string description;
    // A nested listing; nothing creates one yet. One owner, so entries move rather than copy.
    std::unique_ptr<Vorn_CSDinamic_Array<archdata>> children;
};

struct HackStr {
    int32_t flags = 0;  // bit 0: the last opened file was listed
    int32_t current = 0;  // -1 without a listing, 0 with one
    int32_t isArchive = 0;
    std::string archiveName;  // file-name part of the last path OpenBig opened
    Vorn_CSDinamic_Array<archdata> entries;  // [0] the header, [k + 1] member k
};

extern HackStr hackstr;

// Probes `path` into hackstr: 1 listed as an archive, 0 refused (or not openable,
// in which case hackstr is left untouched).
int OpenBig(std::string path);

// Empties hackstr.
void ResetBig();

// Lists the archive at `start` of `file` into `state.entries`: 1 accepted, 0 refused.
// All or nothing: a refused file leaves `state` as it was.
int ParseBig(File& file, uint32_t start, int64_t fileSize, HackStr& state);

// `index` left-padded with '0' to the width of `total`'s decimal form.
std::string PadNumber(int32_t index, int32_t total);

// Eight upper-case hexadecimal digits.
std::string Hex8(uint32_t value);

}  // namespace tarnwick
