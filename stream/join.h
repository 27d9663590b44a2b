#pragma once
// Data a stream sends in pieces: "JOIN" chunks, a header piece ("JHDR") with the whole
// size followed by data pieces ("JDAT"), joined back into one element, such as the IMAG
// files of a slide show.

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

struct JoinedElement {
    uint32_t dataType = 0;  // the chunks' subtype, as MakeTag spells it ("IMAG")
    uint32_t channel = 0;
    uint32_t time = 0;  // stream time of the header piece
    std::vector<uint8_t> data;
};

// Every element of the file, in the order they are completed. NotThisKind when it has no
// "JOIN" chunk. Refused: a data piece with no element open on its channel, a header piece
// while one is still open (pieces missing), pieces overrunning the whole size, an element
// still open at the end, more than kJoinOpenLimit open at once, and compressed elements.
// `cutShort`, when given, tells where the walk stopped before the end of the file.
Result<std::vector<JoinedElement>> ReadJoined(ByteSource& source, std::optional<Error>* cutShort = nullptr);

}  // namespace tarnwick
