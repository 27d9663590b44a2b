#pragma once
// The film header of a stream: where it stands and what it says. Read in one place for the
// film that plays the frames and for the index that lists them.

#include <cstdint>
#include <optional>
#include <string>

#include "core/byte_source.h"
#include "core/error.h"

namespace tarnwick {

// What the film header says.
struct FilmFacts {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t codec = 0;  // "cvid" or "raw " as MakeTag spells it
    int32_t frameCount = 0;

    std::string CodecName() const;  // the codec's four characters
};

struct FoundFilmHeader {
    FilmFacts facts;
    int64_t offset = 0;  // of the header's chunk; 0 for a bare header
    // The frames are the film chunks after the chunk at this offset: the header's chunk,
    // or for a bare header the chunk that the word at offset 32 leads to.
    int64_t walkFrom = 0;
    bool bare = false;  // a bare header: the fields stand at the file's start
};

// The stream's leading chunk tells where the header is. Refused as NotThisKind when the
// stream begins with none of "FILM", "EZFL", "CTRL", "FILL", "FHDR" and "SHDR", or when no
// film chunk comes after the leading chunk (a stream without a film); BadData when the file
// ends inside a chunk before one; NotFound when a bare header leads nowhere; BadData when
// the first film chunk is not a film header; Unsupported for a codec other than "cvid" and
// "raw ". The first zero-size or backward chunk that ends
// the search is kept in `cutShort` unless it already holds one.
Result<FoundFilmHeader> FindFilmHeader(ByteSource& source, std::optional<Error>& cutShort);

}  // namespace tarnwick
