#pragma once
// Data a stream sends in pieces: "JOIN" chunks, a header piece ("JHDR") with the whole
// size followed by data pieces ("JDAT"), joined back into one element, such as the IMAG
// files of a slide show. A walk finds where each element's pieces lie without reading
// them, so a slide show opens as quickly as its first slide reads.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/byte_source.h"

namespace tarnwick {

// A joined element may not be larger than this, nor than the file.
constexpr uint32_t kJoinedSizeLimit = 64'000'000;
// Elements that may be open (started, not complete) at once, one a channel.
constexpr std::size_t kJoinOpenLimit = 256;

// Where one piece's data lies in the source.
struct JoinedPiece {
    int64_t offset = 0;
    uint32_t size = 0;
};

struct JoinedElement {
    uint32_t dataType = 0;  // the chunks' subtype, as MakeTag spells it ("IMAG")
    uint32_t channel = 0;
    uint32_t time = 0;  // stream time of the header piece
    uint32_t size = 0;  // the whole size, which the pieces make up exactly
    std::vector<JoinedPiece> pieces;
};

// Every element of the file, in the order they are completed. NotThisKind when it has no
// "JOIN" chunk. Refused: a data piece with no element open on its channel, a header piece
// while one is still open (pieces missing), pieces overrunning the whole size, an element
// still open at the end, more than kJoinOpenLimit open at once, and compressed elements.
// `cutShort`, when given, tells where the walk stopped before the end of the file.
Result<std::vector<JoinedElement>> ReadJoined(ByteSource& source, std::optional<Error>* cutShort = nullptr);

// The element's bytes, its pieces read from the source the walk found them in.
Result<std::vector<uint8_t>> ReadJoinedData(ByteSource& source, const JoinedElement& element);

}  // namespace tarnwick
