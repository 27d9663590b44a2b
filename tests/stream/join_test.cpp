// Data joined from "JOIN" pieces: in order it comes back whole; anything else is refused.

#include "stream/join.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "stream/stream_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Be32;
using testing::Bytes;
using testing::Join;
using testing::StreamChunk;
using testing::Tag;

Bytes Head(uint32_t time, uint32_t channel, uint32_t total, const Bytes& data, uint32_t compression = 0) {
    return StreamChunk("JOIN", Join({Be32(time), Be32(channel), Tag("IMAG"), Tag("JHDR"), Be32(total), Be32(0),
                                     Be32(compression), Be32(static_cast<uint32_t>(data.size())), data}));
}

Bytes Piece(uint32_t channel, const Bytes& data) {
    return StreamChunk("JOIN", Join({Be32(0), Be32(channel), Tag("IMAG"), Tag("JDAT"),
                                     Be32(static_cast<uint32_t>(data.size())), data}));
}

// The elements the walk found, each with its bytes read back from the file.
struct Joined {
    JoinedElement element;
    Bytes data;
};

// Every element of the file, or the refusal that ended the walk; NotThisKind without any.
Result<std::vector<Joined>> ReadBytes(const Bytes& bytes) {
    testing::TempDir dir;
    Result<std::shared_ptr<ByteSource>> source = OpenFileSource(dir.Write("s.stream", bytes));
    if (!source) return std::move(source).error();
    JoinedIndex index(**source, MakeTag("IMAG"));
    index.ReachEnd();
    if (index.refusal()) return *index.refusal();
    if (index.Found() == 0) return MakeError(ErrorCode::NotThisKind, "no elements");
    std::vector<Joined> joined;
    for (std::size_t k = 0; k < index.Found(); ++k) {
        Result<Bytes> data = ReadJoinedData(**source, index[k]);
        if (!data) return std::move(data).error();
        joined.push_back({index[k], std::move(data).value()});
    }
    return joined;
}

// A header piece on each of `count` channels, none completed.
Bytes OpenOnChannels(std::size_t count) {
    Bytes bytes;
    for (uint32_t channel = 0; channel < count; ++channel) bytes = Join({bytes, Head(0, channel, 2, {1})});
    return bytes;
}

TEST(Join, PiecesInOrderComeBackWhole) {
    const Bytes fill = StreamChunk("FILL", Bytes(4, 0));
    const Result<std::vector<Joined>> joined =
        ReadBytes(Join({Head(5, 0, 10, {1, 2, 3, 4}), fill, Head(9, 1, 2, {7, 8}), Piece(0, {5, 6, 7}),
                        Piece(0, {8, 9, 10}), Head(40, 0, 1, {42})}));
    ASSERT_TRUE(joined) << joined.error().Message();
    ASSERT_EQ(joined->size(), 3u);
    // Completed in this order: channel 1's, then channel 0's first, then its second.
    EXPECT_EQ((*joined)[0].data, (Bytes{7, 8}));
    EXPECT_EQ((*joined)[0].element.channel, 1u);
    EXPECT_EQ((*joined)[1].data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ((*joined)[1].element.time, 5u);
    EXPECT_EQ((*joined)[1].element.dataType, MakeTag("IMAG"));
    EXPECT_EQ((*joined)[2].data, (Bytes{42}));
    EXPECT_EQ((*joined)[2].element.time, 40u);
}

TEST(Join, PiecesOutOfOrderMissingOrOverlongAreRefused) {
    struct Case {
        const char* name;
        Bytes stream;
        ErrorCode code;
    } cases[] = {
        {"data before its header", Join({Piece(0, {1}), Head(0, 0, 1, {1})}), ErrorCode::BadData},
        {"header while pieces are missing", Join({Head(0, 0, 4, {1}), Head(1, 0, 1, {1})}), ErrorCode::BadData},
        {"pieces missing at the end", Join({Head(0, 0, 4, {1}), Piece(0, {2})}), ErrorCode::BadData},
        {"pieces overrun the whole", Join({Head(0, 0, 2, {1}), Piece(0, {2, 3})}), ErrorCode::BadData},
        {"a piece larger than its chunk",
         StreamChunk("JOIN", Join({Be32(0), Be32(0), Tag("IMAG"), Tag("JHDR"), Be32(8), Be32(0), Be32(0), Be32(8), Bytes{1}})),
         ErrorCode::BadData},
        {"unknown kind of piece", StreamChunk("JOIN", Join({Be32(0), Be32(0), Tag("IMAG"), Tag("JXXX"), Be32(0)})),
         ErrorCode::BadData},
        {"a whole larger than the file", Head(0, 0, 1'000'000, {1}), ErrorCode::TooLarge},
        {"compressed", Head(0, 0, 1, {1}, 1), ErrorCode::Unsupported},
        {"no join chunks", StreamChunk("FILL", Bytes(8, 0)), ErrorCode::NotThisKind},
        {"more elements open than channels read", OpenOnChannels(kJoinOpenLimit + 1), ErrorCode::TooLarge},
    };
    for (const Case& c : cases) {
        const Result<std::vector<Joined>> joined = ReadBytes(c.stream);
        ASSERT_FALSE(joined) << c.name;
        EXPECT_EQ(joined.error().code, c.code) << c.name;
    }
    // As many open as are read: each is told missing by the one that started first.
    const Result<std::vector<Joined>> open = ReadBytes(OpenOnChannels(kJoinOpenLimit));
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().offset, 0);
    EXPECT_EQ(open.error().cause, "a join element is missing pieces");
}

}  // namespace
}  // namespace tarnwick
