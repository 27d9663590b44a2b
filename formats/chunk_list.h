#pragma once
// The chunks of a 3DO file (tag, size including the 8-byte header, padding to whole words)
// as a list, for writers that keep every chunk of a file and change a few.

#include <cstdint>
#include <map>
#include <vector>

#include "core/error.h"

namespace tarnwick {

struct ChunkAt {
    uint32_t tag = 0;  // as MakeTag makes it
    int64_t at = 0;
    int64_t size = 0;  // as its header says
};

struct ChunkList {
    bool wrapped = false;  // a "3DO " chunk at the start holds all the others
    std::vector<ChunkAt> chunks;
    int64_t end = 0;  // where the walk stopped: bytes from here on are kept as they are
};

// Walks the file's chunks from the start until the end or a chunk that does not fit.
ChunkList ListChunks(const uint8_t* data, int64_t size);

// The first chunk of `tag`, or -1.
int64_t FindListedChunk(const ChunkList& list, uint32_t tag);

// The file again with the bodies (the bytes after the 8-byte header) of some chunks
// replaced, their sizes and the wrapper's following; every other byte is kept.
std::vector<uint8_t> ReplaceChunkBodies(const uint8_t* data, int64_t size, const ChunkList& list,
                                        const std::map<std::size_t, std::vector<uint8_t>>& bodies);

// Appends a chunk of `tag` and `body`, padded with zeros to whole words.
void AppendChunk(std::vector<uint8_t>& out, const char (&tag)[5], const std::vector<uint8_t>& body);

}  // namespace tarnwick
