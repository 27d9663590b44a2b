#include "disc/chd_cd_encoder.h"

#include <FLAC/stream_encoder.h>
#include <lzma.h>
#include <zlib.h>

#include <cstring>

#include "disc/chd_ecc.h"

namespace tarnwick {

namespace {

// What one FLAC run writes: its frames, the stream header and metadata left out.
struct FlacOutput {
    uint8_t* out = nullptr;
    uint32_t capacity = 0;
    uint32_t size = 0;
    bool overflowed = false;
};

FLAC__StreamEncoderWriteStatus FlacWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                         uint32_t samples, uint32_t, void* client) {
    FlacOutput& output = *static_cast<FlacOutput*>(client);
    // libFLAC writes the stream header and metadata with no samples; cdfl keeps only frames.
    if (samples == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    if (bytes > output.capacity - output.size) {
        output.overflowed = true;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    std::memcpy(output.out + output.size, buffer, bytes);
    output.size += static_cast<uint32_t>(bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

}  // namespace

struct ChdCdEncoder::Codecs {
    z_stream deflater{};
    bool deflaterReady = false;
    lzma_stream lzma = LZMA_STREAM_INIT;
    FLAC__StreamEncoder* flac = nullptr;
    std::vector<uint8_t> sectors;  // the frames' sector parts as they are, for cdfl
    std::vector<uint8_t> leftOut;  // the same with sync and parity left out where they can be
    std::vector<uint8_t> bitmap;   // of the frames left out so
    std::vector<uint8_t> subcode;  // the frames' subcode parts
    std::vector<uint8_t> subcodeDeflated;
    std::vector<uint8_t> base[3];  // the sector parts in each codec's compression
    std::vector<FLAC__int32> samples;

    ~Codecs() {
        if (deflaterReady) deflateEnd(&deflater);
        lzma_end(&lzma);
        if (flac) FLAC__stream_encoder_delete(flac);
    }

    // Deflate at the strongest level into `out`; the size, or nothing where it does not come
    // out shorter than the input.
    std::optional<uint32_t> Deflate(const uint8_t* in, uint32_t size, std::vector<uint8_t>& out) {
        if (!deflaterReady) {
            if (deflateInit2(&deflater, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return std::nullopt;
            deflaterReady = true;
        } else if (deflateReset(&deflater) != Z_OK) {
            return std::nullopt;
        }
        out.resize(size);
        deflater.next_in = const_cast<Bytef*>(in);
        deflater.avail_in = size;
        deflater.next_out = out.data();
        deflater.avail_out = size;
        if (deflate(&deflater, Z_FINISH) != Z_STREAM_END || deflater.total_out >= size) return std::nullopt;
        return static_cast<uint32_t>(deflater.total_out);
    }

    // Raw LZMA as chdman's encoder makes it at level 9 for a buffer of this size: the
    // dictionary the least of 2 or 3 times a power of two that holds the buffer, no end marker.
    std::optional<uint32_t> Lzma(const uint8_t* in, uint32_t size, std::vector<uint8_t>& out) {
        lzma_options_lzma options{};
        if (lzma_lzma_preset(&options, 9)) return std::nullopt;
        for (uint32_t shift = 11; shift <= 30; ++shift) {
            if (size <= uint32_t{2} << shift) {
                options.dict_size = uint32_t{2} << shift;
                break;
            }
            if (size <= uint32_t{3} << shift) {
                options.dict_size = uint32_t{3} << shift;
                break;
            }
        }
        options.nice_len = 64;
        options.mf = LZMA_MF_BT4;
        options.mode = LZMA_MODE_NORMAL;
        options.depth = 16 + options.nice_len / 2;
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_encoder(&lzma, filters) != LZMA_OK) return std::nullopt;
        out.resize(size);
        lzma.next_in = in;
        lzma.avail_in = size;
        lzma.next_out = out.data();
        lzma.avail_out = size;
        if (lzma_code(&lzma, LZMA_FINISH) != LZMA_STREAM_END) return std::nullopt;
        return static_cast<uint32_t>(lzma.total_out);
    }

    // FLAC frames of the sector parts as CD audio, up to `capacity` bytes.
    std::optional<uint32_t> Flac(const uint8_t* in, uint32_t size, uint32_t capacity, std::vector<uint8_t>& out) {
        if (!flac && !(flac = FLAC__stream_encoder_new())) return std::nullopt;
        FLAC__stream_encoder_set_verify(flac, false);
        FLAC__stream_encoder_set_compression_level(flac, 8);
        FLAC__stream_encoder_set_channels(flac, 2);
        FLAC__stream_encoder_set_bits_per_sample(flac, 16);
        FLAC__stream_encoder_set_sample_rate(flac, 44100);
        FLAC__stream_encoder_set_total_samples_estimate(flac, 0);
        FLAC__stream_encoder_set_streamable_subset(flac, false);
        FLAC__stream_encoder_set_blocksize(flac, ChdCdFlacBlockSize(size));
        out.resize(capacity);
        FlacOutput output{out.data(), capacity};
        if (FLAC__stream_encoder_init_stream(flac, FlacWrite, nullptr, nullptr, nullptr, &output) !=
            FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            return std::nullopt;
        samples.resize(size / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(in[2 * i] << 8 | in[2 * i + 1]);
        const bool encoded =
            FLAC__stream_encoder_process_interleaved(flac, samples.data(), static_cast<uint32_t>(samples.size() / 2));
        const bool finished = FLAC__stream_encoder_finish(flac);
        if (!encoded || !finished || output.overflowed) return std::nullopt;
        return output.size;
    }
};

ChdCdEncoder::ChdCdEncoder() : codecs_(std::make_unique<Codecs>()) {}
ChdCdEncoder::~ChdCdEncoder() = default;

void ChdCdEncoder::Compress(const uint8_t* hunk, uint32_t hunkBytes, ChdCompressedHunk& out) {
    Codecs& c = *codecs_;
    const uint32_t frames = hunkBytes / kCdFrameBytes;
    const uint32_t sectorBytes = frames * kCdSectorPartBytes, subcodeBytes = frames * kCdSubcodeBytes;
    c.sectors.resize(sectorBytes);
    c.leftOut.resize(sectorBytes);
    c.subcode.resize(subcodeBytes);
    c.bitmap.assign(ChdCdBitmapBytes(frames), 0);
    bool allSynced = true;
    for (uint32_t f = 0; f < frames; ++f) {
        const uint8_t* frame = hunk + std::size_t{f} * kCdFrameBytes;
        uint8_t* sector = c.sectors.data() + std::size_t{f} * kCdSectorPartBytes;
        std::memcpy(sector, frame, kCdSectorPartBytes);
        std::memcpy(c.subcode.data() + std::size_t{f} * kCdSubcodeBytes, frame + kCdSectorPartBytes, kCdSubcodeBytes);
        uint8_t* leftOut = c.leftOut.data() + std::size_t{f} * kCdSectorPartBytes;
        std::memcpy(leftOut, sector, kCdSectorPartBytes);
        if (LeaveOutSectorSyncAndParity(leftOut)) c.bitmap[f / 8] |= static_cast<uint8_t>(1 << (f % 8));
        else allSynced = allSynced && StartsWithSectorSync(sector);
    }

    out.slot.reset();
    out.bytes.assign(hunk, hunk + hunkBytes);
    // Every codec deflates the subcode parts alike.
    const std::optional<uint32_t> subcodeSize = c.Deflate(c.subcode.data(), subcodeBytes, c.subcodeDeflated);
    if (!subcodeSize) return;

    const uint32_t headerBytes = ChdCdBitmapBytes(frames) + ChdCdLengthBytes(hunkBytes);
    uint32_t best = hunkBytes;
    std::optional<uint32_t> sizes[3];
    for (uint8_t slot = 0; slot < 3; ++slot) {
        std::optional<uint32_t> size;
        uint32_t total = *subcodeSize;
        switch (kChdWriteCodecs[slot]) {
            case ChdCdCodec::Lzma: size = c.Lzma(c.leftOut.data(), sectorBytes, c.base[slot]); total += headerBytes; break;
            case ChdCdCodec::Zlib: size = c.Deflate(c.leftOut.data(), sectorBytes, c.base[slot]); total += headerBytes; break;
            case ChdCdCodec::Flac:
                // A hunk of data sectors all but never comes out smaller as sound than as
                // LZMA, and FLAC is the slowest of the three: only hunks holding other frames
                // try it.
                if (!allSynced) size = c.Flac(c.sectors.data(), sectorBytes, hunkBytes, c.base[slot]);
                break;
            case ChdCdCodec::Zstd: break;
        }
        if (!size || total + *size >= best) continue;
        best = total + *size;
        out.slot = slot;
        sizes[slot] = size;
    }
    if (!out.slot) return;

    const uint8_t slot = *out.slot;
    const uint32_t baseSize = *sizes[slot];
    out.bytes.clear();
    if (kChdWriteCodecs[slot] != ChdCdCodec::Flac) {
        out.bytes.insert(out.bytes.end(), c.bitmap.begin(), c.bitmap.end());
        for (int shift = 8 * (static_cast<int>(ChdCdLengthBytes(hunkBytes)) - 1); shift >= 0; shift -= 8)
            out.bytes.push_back(static_cast<uint8_t>(baseSize >> shift));
    }
    out.bytes.insert(out.bytes.end(), c.base[slot].begin(), c.base[slot].begin() + baseSize);
    out.bytes.insert(out.bytes.end(), c.subcodeDeflated.begin(), c.subcodeDeflated.begin() + *subcodeSize);
}

}  // namespace tarnwick
