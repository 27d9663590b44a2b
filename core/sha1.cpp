/*
 * Computes SHA-1 over data handed over in pieces of any size. Append cuts the input into 64-byte
 * blocks for Block, which folds each into the five state words, and holds the remainder in
 * pending_. Finish pads through Append itself and so changes the object: its digest is right only
 * once, after the last Append.
 */
#include "core/sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarnwick {

void Sha1::Block(const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
               block[4 * i + 3];
    for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
        else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
        else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
        else f = b ^ c ^ d, k = 0xCA62C1D6;
        const uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = t;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

// Between calls pendingBytes_ stays below 64, since a full buffer is hashed at once.
void Sha1::Append(const void* data, std::size_t size) {
    const auto* in = static_cast<const uint8_t*>(data);
    totalBytes_ += size;
    if (pendingBytes_ > 0) {
        const std::size_t n = std::min(size, sizeof pending_ - pendingBytes_);
        std::memcpy(pending_ + pendingBytes_, in, n);
        pendingBytes_ += n;
        in += n;
        size -= n;
        // All input went into the unfilled buffer; going on would reset pendingBytes_ to 0 and
        // lose it.
        if (pendingBytes_ < sizeof pending_) return;
        Block(pending_);
        pendingBytes_ = 0;
    }
    for (; size >= 64; in += 64, size -= 64) Block(in);
    std::memcpy(pending_, in, size);
    pendingBytes_ = size;
}

Sha1Digest Sha1::Finish() {
    // Taken before padding, because the Appends below raise totalBytes_ too.
    const uint64_t bits = totalBytes_ * 8;
    const uint8_t one = 0x80;
    Append(&one, 1);
    const uint8_t zeros[64] = {};
    // Zeros run up to byte 56 of a block, leaving 8 for the length. With 4 bytes pending that is
    // 52; with 60 pending it is 60, spilling into another block.
    Append(zeros, (pendingBytes_ <= 56 ? 56 : 120) - pendingBytes_);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Append(length, sizeof length);
    Sha1Digest digest;
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string Sha1Hex(const Sha1Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace tarnwick
