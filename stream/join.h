#pragma once
// Data a stream sends in pieces: "JOIN" chunks, a header piece ("JHDR") with the whole
// size followed by data pieces ("JDAT"), joined back into one element, such as the IMAG
// files of a slide show. The walk finds where each element's pieces lie without reading
// them, and goes no further than the element asked for, so a slide show opens as quickly
// as its first slide reads however many follow it.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "stream/chunk_walker.h"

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

// The elements of one data type in the order they are completed, found as they are asked
// for. The walk refuses a data piece with no element open on its channel, a header piece
// while one is still open (pieces missing), pieces overrunning the whole size, an element
// still open at the end, more than kJoinOpenLimit open at once, and compressed elements, of
// any data type; a refusal ends the walk, and the elements completed before it stay.
class JoinedIndex {
public:
    // `source` must outlive the index.
    JoinedIndex(ByteSource& source, uint32_t dataType) : source_(source), walker_(source), dataType_(dataType) {}

    // Whether element k is found, walking on as far as it.
    bool Reach(std::size_t k);
    // Walks to the end: every element is found.
    void ReachEnd();
    std::size_t Found() const { return found_.size(); }
    const JoinedElement& operator[](std::size_t k) const { return found_[k]; }
    // Whether the walk is over, so that nothing more is found.
    bool Over() const { return over_; }
    // The refusal that ended the walk, if one did.
    const std::optional<Error>& refusal() const { return refusal_; }
    // Why the walk ended before the end of the source: a chunk that does not fit it, else a
    // refusal (pieces missing at the end of a walk cut short are missing because of the cut).
    std::optional<Error> CutShort() const { return walker_.cutShort() ? walker_.cutShort() : refusal_; }

private:
    struct Open {
        JoinedElement element;
        uint32_t joined = 0;  // bytes its pieces so far hold
        int64_t startedAt = 0;
    };

    // Takes the walk's next chunk.
    void Step();
    // The element a piece completes, if it does.
    Result<std::optional<JoinedElement>> Take(const StreamChunk& chunk);

    ByteSource& source_;
    ChunkWalker walker_;
    uint32_t dataType_;
    // Found by channel number: a file of header pieces left open costs no search.
    std::unordered_map<uint32_t, Open> open_;
    std::vector<JoinedElement> found_;
    std::optional<Error> refusal_;
    bool over_ = false;
};

// The element's bytes, its pieces read from the source the walk found them in.
Result<std::vector<uint8_t>> ReadJoinedData(ByteSource& source, const JoinedElement& element);

}  // namespace tarnwick
