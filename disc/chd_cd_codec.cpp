/*
 * Turns one compressed CD hunk back into whole frames. Decompress finds where the sector and
 * subcode streams lie, unpacks both into one scratch buffer, then interleaves them frame by frame
 * into the caller's output and rebuilds sync and parity where the bitmap asks for it. The library
 * decoders live in Codecs, are made on first use and serve again for later hunks, so one
 * ChdCdDecoder holds state that two calls must not use at once. FLAC differs from the others in
 * that its compressed length is not stored but learned by decoding.
 */
#include "disc/chd_cd_codec.h"

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "disc/chd_ecc.h"

namespace tarnwick {

namespace {

constexpr uint32_t kSectorBytes = kCdSectorPartBytes;

Error Damaged(const char* what) { return MakeError(ErrorCode::BadData, what); }

// The stream header libFLAC needs before the frames: cdfl stores none.
constexpr uint32_t kFlacHeaderBytes = 42;

// Fields left zero, such as the frame sizes, the total sample count and the MD5, mean "unknown" in
// STREAMINFO, so libFLAC takes them without knowing the real values.
void MakeFlacHeader(uint32_t blockSize, uint8_t* header) {
    std::memset(header, 0, kFlacHeaderBytes);
    std::memcpy(header, "fLaC", 4);
    header[4] = 0x80;  // STREAMINFO, the last metadata block
    header[7] = 34;
    // Smallest and largest block size are the same. Eight frames give 2352 samples, 0x0930, so the
    // bytes are 09 30 09 30.
    header[8] = header[10] = static_cast<uint8_t>(blockSize >> 8);
    header[9] = header[11] = static_cast<uint8_t>(blockSize);
    // 44100 Hz in 20 bits, then 2 channels (stored as 1) and 16 bits (stored as 15).
    header[18] = 0x0A;
    header[19] = 0xC4;
    // The high 4 ends the rate, 0x0AC44. The low 2 is the channel field 001 followed by the top
    // bit of 15 in five bits; the F of the next byte is its other four bits.
    header[20] = 0x42;
    header[21] = 0xF0;
}

// One FLAC decode: the bytes libFLAC is fed and where its samples go.
struct FlacRun {
    uint8_t header[kFlacHeaderBytes];
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint64_t fed = 0;  // bytes handed out, header included
    uint8_t* out = nullptr;
    uint32_t samplesWanted = 0;
    uint32_t samplesDone = 0;
    bool failed = false;
};

// Feeds libFLAC the made-up header and then the hunk's bytes as one continuous stream; a single
// call may cross from one to the other.
FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                       void* client) {
    FlacRun& run = *static_cast<FlacRun*>(client);
    std::size_t given = 0;
    if (run.fed < kFlacHeaderBytes) {
        const std::size_t n = std::min<std::size_t>(*bytes, kFlacHeaderBytes - run.fed);
        std::memcpy(buffer, run.header + run.fed, n);
        given = n;
        run.fed += n;
    }
    // If the buffer filled up inside the header, this wraps to a huge number. The test below then
    // fails, as it must, and no data is copied yet.
    const uint64_t dataAt = run.fed - kFlacHeaderBytes;
    if (given < *bytes && dataAt < run.size) {
        const std::size_t n = std::min<uint64_t>(*bytes - given, run.size - dataAt);
        std::memcpy(buffer + given, run.data + dataAt, n);
        given += n;
        run.fed += n;
    }
    *bytes = given;
    return given == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// libFLAC works out the decode position from this offset less the input it has not yet used.
// Unflac depends on that position, so the callback can't be dropped.
FLAC__StreamDecoderTellStatus FlacTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client) {
    *offset = static_cast<FlacRun*>(client)->fed;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const channels[], void* client) {
    FlacRun& run = *static_cast<FlacRun*>(client);
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16) {
        run.failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // A last block may hold more samples than the hunk needs; clipping it keeps the writes within
    // `out`.
    const uint32_t count = std::min(frame->header.blocksize, run.samplesWanted - run.samplesDone);
    uint8_t* to = run.out + std::size_t{run.samplesDone} * 4;
    for (uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 2; ++c) {
            // The high byte goes first whatever the machine's byte order: sample -2 is written as
            // FF FE.
            const auto sample = static_cast<uint16_t>(channels[c][i]);
            *to++ = static_cast<uint8_t>(sample >> 8);
            *to++ = static_cast<uint8_t>(sample);
        }
    run.samplesDone += count;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC may find its way back to a later frame after an error, but the samples would then be
// misplaced, so one error fails the whole run.
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    static_cast<FlacRun*>(client)->failed = true;
}

}  // namespace

std::optional<ChdCdCodec> ChdCdCodecFromTag(uint32_t tag) {
    switch (tag) {
        case ChdTag("cdlz"): return ChdCdCodec::Lzma;
        case ChdTag("cdzl"): return ChdCdCodec::Zlib;
        case ChdTag("cdfl"): return ChdCdCodec::Flac;
        case ChdTag("cdzs"): return ChdCdCodec::Zstd;
        default: return std::nullopt;
    }
}

// Goes from the top byte down, so 0x63640001 gives cd\x00\x01.
std::string ChdTagText(uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(tag >> shift);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

// Owns the library decoders. The destructor also has to work when some were never used: lzma_end
// accepts a stream that is only initialized and ZSTD_freeDCtx accepts null, while zlib and FLAC
// need their checks.
struct ChdCdDecoder::Codecs {
    z_stream inflater{};
    bool inflaterReady = false;
    lzma_stream lzma = LZMA_STREAM_INIT;
    ZSTD_DCtx* zstd = nullptr;
    FLAC__StreamDecoder* flac = nullptr;
    std::vector<uint8_t> parts;  // the sector parts of every frame, then the subcode parts

    ~Codecs() {
        if (inflaterReady) inflateEnd(&inflater);
        lzma_end(&lzma);
        ZSTD_freeDCtx(zstd);
        if (flac) FLAC__stream_decoder_delete(flac);
    }

    Status Inflate(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize) {
        if (!inflaterReady) {
            // Negative window bits select raw deflate, with no zlib header or checksum.
            if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK)
                return MakeError(ErrorCode::OutOfMemory, "no memory for a deflate decoder");
            inflaterReady = true;
        } else if (inflateReset(&inflater) != Z_OK) {
            return Damaged("the deflate decoder cannot be reset");
        }
        inflater.next_in = const_cast<Bytef*>(in);
        inflater.avail_in = inSize;
        inflater.next_out = out;
        inflater.avail_out = outSize;
        const int rc = inflate(&inflater, Z_FINISH);
        // Both tests are needed: the stream must reach its own end, and must have filled the
        // output exactly.
        if (rc != Z_STREAM_END || inflater.total_out != outSize)
            return Damaged("deflate data is damaged or ends early");
        return {};
    }

    Status Unlzma(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize) {
        // cdlz stores raw LZMA without properties: the encoder's level 9 settings (lc 3,
        // lp 0, pb 2) and a dictionary no larger than the hunk, so one of the output's size
        // serves. The output size ends the data; there is no end marker.
        lzma_options_lzma options{};
        options.dict_size = std::max<uint32_t>(outSize, LZMA_DICT_SIZE_MIN);
        options.lc = 3;
        options.lp = 0;
        options.pb = 2;
        // With the size known and ext_flags left 0, the decoder reports LZMA_STREAM_END after this
        // many bytes and accepts no end marker.
        options.ext_size_low = outSize;
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        // Run for each hunk: it resets the stream and its totals, and liblzma can reuse the memory
        // the stream already holds.
        if (lzma_raw_decoder(&lzma, filters) != LZMA_OK)
            return MakeError(ErrorCode::OutOfMemory, "no memory for an LZMA decoder");
        lzma.next_in = in;
        lzma.avail_in = inSize;
        lzma.next_out = out;
        lzma.avail_out = outSize;
        const lzma_ret rc = lzma_code(&lzma, LZMA_FINISH);
        if (rc != LZMA_STREAM_END || lzma.total_out != outSize) return Damaged("LZMA data is damaged or ends early");
        return {};
    }

    Status Unzstd(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize) {
        if (!zstd && !(zstd = ZSTD_createDCtx())) return MakeError(ErrorCode::OutOfMemory, "no memory for a zstd decoder");
        const std::size_t got = ZSTD_decompressDCtx(zstd, out, outSize, in, inSize);
        if (ZSTD_isError(got) || got != outSize) return Damaged("zstd data is damaged or ends early");
        return {};
    }

    // Decodes `outSize` bytes of CD audio; the bytes of `in` the FLAC frames took.
    Result<uint32_t> Unflac(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize) {
        if (!flac && !(flac = FLAC__stream_decoder_new()))
            return MakeError(ErrorCode::OutOfMemory, "no memory for a FLAC decoder");
        FlacRun run;
        MakeFlacHeader(ChdCdFlacBlockSize(outSize), run.header);
        run.data = in;
        run.size = inSize;
        run.out = out;
        // One sample here is a left and right pair of 16 bits each, thus 4 bytes.
        run.samplesWanted = outSize / 4;
        if (FLAC__stream_decoder_init_stream(flac, FlacRead, nullptr, FlacTell, nullptr, nullptr, FlacWrite, nullptr,
                                             FlacError, &run) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return MakeError(ErrorCode::OutOfMemory, "no memory for a FLAC decoder");
        bool ok = FLAC__stream_decoder_process_until_end_of_metadata(flac);
        // Goes one FLAC frame at a time and stops at the sample count, because deflated subcode
        // follows the last frame with nothing to mark the border. The state test also catches the
        // error states, which libFLAC numbers after END_OF_STREAM.
        while (ok && !run.failed && run.samplesDone < run.samplesWanted) {
            ok = FLAC__stream_decoder_process_single(flac);
            // A decoder at the end of its input reports success without decoding more.
            if (ok && run.samplesDone < run.samplesWanted &&
                FLAC__stream_decoder_get_state(flac) >= FLAC__STREAM_DECODER_END_OF_STREAM)
                ok = false;
        }
        // Has to be asked before finish, which resets the decoder. Finish in turn readies it for
        // the next hunk's init and ends its use of `run`, which lives on this stack frame.
        FLAC__uint64 position = 0;
        ok = ok && !run.failed && FLAC__stream_decoder_get_decode_position(flac, &position);
        FLAC__stream_decoder_finish(flac);
        if (!ok || position < kFlacHeaderBytes || position - kFlacHeaderBytes > inSize)
            return Damaged("FLAC data is damaged or ends early");
        // The position counts the made-up header as well: at 5042, the frames took 5000 bytes of
        // `in` and the subcode starts at in + 5000.
        return static_cast<uint32_t>(position - kFlacHeaderBytes);
    }
};

ChdCdDecoder::ChdCdDecoder() : codecs_(std::make_unique<Codecs>()) {}
// Defined here, where Codecs is complete, as unique_ptr needs in order to delete it.
ChdCdDecoder::~ChdCdDecoder() = default;

// `outBytes` should be a multiple of 2448. For 8 frames it is 19584: 18816 sector bytes, then 768
// of subcode. Both land in `parts` first, so `out` stays untouched when decompression fails.
Status ChdCdDecoder::Decompress(ChdCdCodec codec, const uint8_t* data, uint32_t size, uint8_t* out,
                                uint32_t outBytes) {
    Codecs& c = *codecs_;
    const uint32_t frames = outBytes / kCdFrameBytes;
    const uint32_t sectorBytes = frames * kSectorBytes;
    c.parts.resize(outBytes);
    uint8_t* sectors = c.parts.data();
    uint8_t* subcode = sectors + sectorBytes;
    const uint32_t subcodeBytes = frames * kCdSubcodeBytes;

    const uint8_t* restoreMap = nullptr;
    if (codec == ChdCdCodec::Flac) {
        Result<uint32_t> used = c.Unflac(data, size, sectors, sectorBytes);
        if (!used) return std::move(used).error();
        // Whatever the FLAC frames left over is the subcode stream.
        if (Status s = c.Inflate(data + *used, size - *used, subcode, subcodeBytes); !s) return s;
    } else {
        const uint32_t mapBytes = ChdCdBitmapBytes(frames);
        const uint32_t lengthBytes = ChdCdLengthBytes(outBytes);
        // Keeps the length bytes within the input and the subtraction for `rest` from wrapping.
        if (size < mapBytes + lengthBytes) return Damaged("the hunk is shorter than its own header");
        uint32_t sectorsSize = 0;
        // Big-endian. For 8 frames the bitmap is 1 byte and the length 2, so 01 12 34 gives
        // 0x1234, or 4660 bytes, starting at data + 3.
        for (uint32_t i = 0; i < lengthBytes; ++i) sectorsSize = sectorsSize << 8 | data[mapBytes + i];
        const uint32_t rest = size - mapBytes - lengthBytes;
        // Without this check a damaged length would put subcodeIn past the input and wrap
        // subcodeSize.
        if (sectorsSize > rest)
            return MakeError(ErrorCode::BadData, "its sector data claims " + std::to_string(sectorsSize) +
                                                     " bytes where " + std::to_string(rest) + " remain");
        const uint8_t* sectorsIn = data + mapBytes + lengthBytes;
        const uint8_t* subcodeIn = sectorsIn + sectorsSize;
        const uint32_t subcodeSize = rest - sectorsSize;
        Status s;
        switch (codec) {
            case ChdCdCodec::Lzma:
                s = c.Unlzma(sectorsIn, sectorsSize, sectors, sectorBytes);
                if (s) s = c.Inflate(subcodeIn, subcodeSize, subcode, subcodeBytes);
                break;
            case ChdCdCodec::Zlib:
                s = c.Inflate(sectorsIn, sectorsSize, sectors, sectorBytes);
                if (s) s = c.Inflate(subcodeIn, subcodeSize, subcode, subcodeBytes);
                break;
            case ChdCdCodec::Zstd:
                s = c.Unzstd(sectorsIn, sectorsSize, sectors, sectorBytes);
                if (s) s = c.Unzstd(subcodeIn, subcodeSize, subcode, subcodeBytes);
                break;
            // Dealt with above; listed so that the switch names every codec.
            case ChdCdCodec::Flac: break;
        }
        if (!s) return s;
        // The bitmap is the first thing in the hunk. For FLAC the pointer stays null, as cdfl has
        // no bitmap and its sectors are stored complete.
        restoreMap = data;
    }

    for (uint32_t f = 0; f < frames; ++f) {
        uint8_t* frame = out + std::size_t{f} * kCdFrameBytes;
        std::memcpy(frame, sectors + std::size_t{f} * kSectorBytes, kSectorBytes);
        std::memcpy(frame + kSectorBytes, subcode + std::size_t{f} * kCdSubcodeBytes, kCdSubcodeBytes);
        // Bits count from the lowest: frame 10 is bit 2 of byte 1. The rebuilding works in place
        // on the output frame, so it has to follow the copy.
        if (restoreMap && (restoreMap[f / 8] >> (f % 8) & 1)) RestoreSectorSyncAndParity(frame);
    }
    return {};
}

}  // namespace tarnwick
