/*
 * Temporary files built in memory are loaded by path, or through an opened source where sound is
 * also wanted, and the kind, the picture words, the description and the errors that come back are
 * checked. Picture words are copied into vectors, so they can be compared after a stream has moved
 * on. Several tests load two files one after the other, or from two threads, to show that no
 * palette, stream position or film data passes between loads. Results are asserted before their
 * value or error is read.
 */
#include "load/loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "audio/sound_builder.h"
#include "formats/cel_builder.h"
#include "stream/stream_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::Bytes;

// 8 x 4, frames of grey 10 and 20.
Bytes Stream() {
    // The first frame's chunk starts at byte 44 of this file, which the offset and truncation
    // tests below rely on.
    return testing::Join({testing::FilmHeader(8, 4, 2), testing::FilmFrame(testing::GreyFrame(8, 4, 10)),
                          testing::FilmFrame(testing::GreyFrame(8, 4, 20))});
}

// Copies the pixels out, so the result stays valid when the picture or its stream changes. An
// empty picture gives an empty vector, which no expected picture equals.
std::vector<uint32_t> Words(const Picture& picture) {
    if (picture.empty()) return {};
    return {picture.pixels(), picture.pixels() + picture.pixelCount()};
}

// Red and blue of the tiny CEL, green and white of the tiny IMAG, red in the low byte.
const std::vector<uint32_t> kRedBlue = {0x000000F8, 0x00F80000};
// A full component is 0xF8 and not 0xFF: the 5-bit value 31 is shifted up by three bits and the
// low bits stay zero.
const std::vector<uint32_t> kGreenWhite = {0x0000F800, 0x00F8F8F8};

// GoogleTest builds a new fixture object for each test, so names such as pic.cel can be reused
// from one test to the next.
class Loader : public ::testing::Test {
protected:
    testing::TempDir dir_;
};

TEST_F(Loader, TriesCelThenImagThenStream) {
    struct Case {
        const char* name;
        Bytes file;
        LoadedKind kind;
        PixelOrder order;
        std::vector<uint32_t> picture;
    };
    // The stream's 8 x 4 picture is 32 words with 10 (0x0A) in all three components. Grey reads
    // the same in either byte order, so the order has to be checked as a field of its own.
    const Case cases[] = {
        {"CEL", testing::RedBlueCel(), LoadedKind::Cel, PixelOrder::RedLow, kRedBlue},
        {"IMAG", testing::GreenWhiteImag(), LoadedKind::Imag, PixelOrder::RedLow, kGreenWhite},
        {"stream", Stream(), LoadedKind::Stream, PixelOrder::RedHigh, std::vector<uint32_t>(32, 0x000A0A0A)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<LoadedFile> loaded = LoadResourceFile(dir_.Write(c.name, c.file));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->description.kind, c.kind);
        EXPECT_EQ(loaded->stream.has_value(), c.kind == LoadedKind::Stream);
        EXPECT_EQ(loaded->shown().order(), c.order);
        EXPECT_EQ(Words(loaded->shown()), c.picture);
    }
    // Two bytes that no reader takes for its kind: the error left at the end of the search is
    // NotThisKind, while a file that cannot be opened gives CannotOpen below.
    const Result<LoadedFile> junk = LoadResourceFile(dir_.Write("junk", {'h', 'i'}));
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.error().code, ErrorCode::NotThisKind);
    const std::string missing = (dir_.path() / "missing").string();
    const Result<LoadedFile> none = LoadResourceFile(missing);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, ErrorCode::CannotOpen);
    // The message is the path, a colon and the system's own text for a missing file.
    EXPECT_EQ(none.error().Message(), missing + ": No such file or directory");
}

TEST_F(Loader, TellsWhatItLoaded) {
    const Result<LoadedFile> cel = LoadResourceFile(dir_.Write("pic.cel", testing::RedBlueCel()));
    ASSERT_TRUE(cel);
    EXPECT_EQ(cel->width(), 2);
    EXPECT_EQ(cel->height(), 1);
    EXPECT_EQ(cel->description.Text(), "CEL 2x1, 16 bpp, uncoded, unpacked");
    const Result<LoadedFile> stream = LoadResourceFile(dir_.Write("clip.str", Stream()));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->width(), 8);
    EXPECT_EQ(stream->height(), 4);
    // The depth is kept in the description even though the text of a stream, unlike that of a CEL,
    // leaves it out.
    EXPECT_EQ(stream->description.bitsPerPixel, 24);
    EXPECT_EQ(stream->description.Text(), "STREAM 8x4, cvid, 2 frames");
}

TEST_F(Loader, CelOfAnUndecodedDepthIsRefusedOutright) {
    for (const uint32_t code : {0u, 7u}) {
        const Result<LoadedFile> loaded =
            LoadResourceFile(dir_.Write("odd.cel", testing::RedBlueCel(code | testing::kUncoded)));
        ASSERT_FALSE(loaded) << code;
        // Unsupported rather than NotThisKind shows that the file was recognised as a CEL, and
        // that the search did not go on to the later readers and return their answer.
        EXPECT_EQ(loaded.error().code, ErrorCode::Unsupported) << code;
        EXPECT_EQ(loaded.error().cause, "depth code " + std::to_string(code) + " is not decoded");
    }
}

TEST_F(Loader, CodedCelWithoutPaletteNeverTakesTheFileBeforesPalette) {
    // Two coded 8-bit CELs of one pixel each, value 1: the first with a white palette.
    testing::CelSpec spec;
    spec.width = spec.height = 1;
    spec.flags = testing::kPreambleInCcb;
    spec.pre0 = testing::DepthCode(8);
    // The pixel is the first byte, value 1; the zeros after it fill up the row.
    spec.pixels = {1, 0, 0, 0, 0, 0, 0, 0};
    // Built before the palette is set, so the two files come from the same spec except for the
    // palette.
    const std::string bare = dir_.Write("bare.cel", testing::BuildCel(spec));
    spec.plut.assign(32, 0x7FFF);
    const std::string painted = dir_.Write("painted.cel", testing::BuildCel(spec));
    // The painted file has to be loaded first: in the other order there would be no earlier
    // palette to leak into the bare one.
    const Result<LoadedFile> first = LoadResourceFile(painted);
    ASSERT_TRUE(first);
    EXPECT_EQ(Words(first->picture), std::vector<uint32_t>{0x00F8F8F8});
    const Result<LoadedFile> second = LoadResourceFile(bare);
    ASSERT_TRUE(second);
    // A missing palette is no error; the pixel comes out as 0. A palette kept from the first load
    // would give 0x00F8F8F8 here.
    EXPECT_EQ(Words(second->picture), std::vector<uint32_t>{0});
}

TEST_F(Loader, SameFileTwiceGivesTheSamePicture) {
    for (const char* name : {"pic.cel", "clip.str"}) {
        SCOPED_TRACE(name);
        const std::string path = dir_.Write(name, name[0] == 'p' ? testing::RedBlueCel() : Stream());
        Result<LoadedFile> first = LoadResourceFile(path);
        ASSERT_TRUE(first);
        // Taken before Next(), which changes what shown() returns.
        const std::vector<uint32_t> words = Words(first->shown());
        // Moving one stream on does not move another of the same file.
        if (first->stream) {
            ASSERT_TRUE(first->stream->Next());
        }
        const Result<LoadedFile> again = LoadResourceFile(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(Words(again->shown()), words);
        if (again->stream) {
            // Byte 44 is the first frame's chunk, so the second stream starts at the beginning
            // while the first, still alive, stands on its second frame.
            EXPECT_EQ(again->stream->offset(), 44);
        }
    }
}

// A film carries its frames' index and its sound as the file was when it was opened: the
// file replaced on disk afterwards changes neither.
TEST_F(Loader, AStreamsFilmIndexAndSoundComeFromTheSourceItWasLoadedFrom) {
    // 92 samples a tick make 736 samples a frame; 22050 / 92 is about 239.7 ticks a second.
    constexpr int kSamplesPerFrame = 8 * 92;  // 8 stream ticks at 22050 Hz
    Bytes file = testing::Join({testing::FilmHeader(8, 4, 2), testing::SoundHeader(22050, 1, 16, {})});
    // Sound and picture of a turn carry the same time, 0 and then 8, with the sound chunk ahead of
    // its frame.
    for (uint32_t k = 0; k < 2; ++k)
        file = testing::Join({file, testing::SampleChunk(8 * k, testing::Pcm16Bytes(std::vector<int16_t>(kSamplesPerFrame, 100))),
                              testing::TimedFrame(8 * k, testing::GreyFrame(8, 4, static_cast<uint8_t>(10 + 10 * k)))});
    const std::string path = dir_.Write("film.str", file);
    Result<LoadedFile> loaded = LoadResourceFile(path);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->contents);
    // Removing the file before writing the name again makes a new file, instead of overwriting the
    // data that an open source still reads.
    std::filesystem::remove(path);
    dir_.Write("film.str", testing::RedBlueCel());

    const FilmIndex* index = loaded->contents->Film();
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->frames.size(), 2u);
    EXPECT_EQ(index->frames[1].time, 8u);
    // The frame a stream's walk stands on, by the offset of its chunk.
    EXPECT_EQ(index->FrameAt(loaded->stream->offset()), 0);
    ASSERT_TRUE(loaded->stream->Next());
    EXPECT_EQ(index->FrameAt(loaded->stream->offset()), 1);
    // Offset 0 holds the film header, which is not a frame, so the lookup gives -1.
    EXPECT_EQ(index->FrameAt(0), -1);
    const Sound* sound = loaded->contents->StreamSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->format.rate, 22050);
    // The sound has one channel, so the two chunks of 736 samples make 1472 sound frames.
    EXPECT_EQ(sound->Frames(), 2 * kSamplesPerFrame);

    // A picture has none.
    const Result<LoadedFile> cel = LoadResourceFile(path);
    ASSERT_TRUE(cel);
    EXPECT_FALSE(cel->contents);
}

TEST_F(Loader, BrokenStreamIsNoPicture) {
    Bytes broken = Stream();
    // Keeps the 44 bytes ahead of the first frame and 30 bytes of its chunk. The header still
    // marks the file as a stream, so the error is BadData and not NotThisKind.
    broken.resize(44 + 30);
    const Result<LoadedFile> loaded = LoadResourceFile(dir_.Write("broken.str", broken));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().code, ErrorCode::BadData);
    EXPECT_TRUE(loaded.error().cause.starts_with("the first frame cannot be decoded: ")) << loaded.error().cause;
}

// Sound is the order's last reader, and only for showing: conversion takes no sound for a picture.
TEST_F(Loader, ShowingGivesASoundFileOrASoundOnlyStreamItsSamples) {
    // 8-bit AIFF: 0x40 widens to 0x4000.
    const std::string aiff = dir_.Write("zap.aiff", testing::AiffFile("AIFF", {testing::CommChunk(1, 3, 8, testing::Extended(11025)),
                                                                              testing::SsndChunk({0x40, 0x00, 0xC0})}));
    // Two channels of 16-bit samples, high byte first: 01 00 is 256 and FF 00 is -256, one sample
    // for each channel.
    const std::string stream = dir_.Write("voice.stream", testing::Join({testing::SoundHeader(22050, 2, 16, {}),
                                                                         testing::SampleChunk(0, {0x01, 0x00, 0xFF, 0x00})}));
    const struct {
        std::string path;
        int32_t rate;
        std::vector<int16_t> samples;
    } cases[] = {{aiff, 11025, {0x4000, 0, -0x4000}}, {stream, 22050, {256, -256}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Result<LoadedFile> loaded = LoadPictureOrSound(*OpenFileSource(c.path));
        ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
        EXPECT_EQ(loaded->description.kind, LoadedKind::Sound);
        ASSERT_TRUE(loaded->sound);
        EXPECT_EQ(loaded->sound->format.rate, c.rate);
        EXPECT_EQ(loaded->sound->samples, c.samples);
        ASSERT_TRUE(loaded->description.sound);
        EXPECT_EQ(loaded->description.sound->format.rate, c.rate);
        // The description repeats the format but not the samples, which are held in the loaded
        // file's own sound.
        EXPECT_TRUE(loaded->description.sound->samples.empty());
        EXPECT_TRUE(loaded->shown().empty());
        EXPECT_FALSE(loaded->stream || loaded->frames);
        const Result<LoadedFile> picture = LoadResourceFile(c.path);
        ASSERT_FALSE(picture.ok());
        EXPECT_EQ(picture.error().code, ErrorCode::NotThisKind);
    }
    // A film is told by its film, not by a sound.
    const Result<LoadedFile> film = LoadPictureOrSound(*OpenFileSource(dir_.Write("film", Stream())));
    ASSERT_TRUE(film.ok());
    EXPECT_EQ(film->description.kind, LoadedKind::Stream);
    EXPECT_FALSE(film->sound);
    // A sound file the sound reader refuses says why, in the file's name.
    const std::string silent = dir_.Write("silent.aiff", testing::AiffFile("AIFF", {testing::CommChunk(1, 3, 8, testing::Extended(11025))}));
    const Result<LoadedFile> refused = LoadPictureOrSound(*OpenFileSource(silent));
    ASSERT_FALSE(refused.ok());
    // The file is recognised as AIFF, so the missing chunk is reported as bad data instead of a
    // wrong kind.
    EXPECT_EQ(refused.error().code, ErrorCode::BadData);
    EXPECT_EQ(refused.error().cause, "no SSND chunk");
    EXPECT_EQ(refused.error().file, silent);
}

TEST_F(Loader, TwoThreadsReadTwoFilesAtOnce) {
    const std::string cel = dir_.Write("pic.cel", testing::RedBlueCel());
    const std::string stream = dir_.Write("clip.str", Stream());
    // Each thread loads its file over and over, and steps the stream to its second frame.
    const auto read = [](const std::string& path, std::vector<std::vector<uint32_t>>& seen) {
        for (int i = 0; i < 200; ++i) {
            Result<LoadedFile> loaded = LoadResourceFile(path);
            if (!loaded) {
                seen.push_back({});
                continue;
            }
            // A failed step adds an entry besides the usual one, so the count of 200 checked below
            // no longer holds.
            if (loaded->stream && !loaded->stream->Next()) seen.push_back({});
            seen.push_back(Words(loaded->shown()));
        }
    };
    std::vector<std::vector<uint32_t>> celSeen, streamSeen;
    // std::thread copies its arguments, so the vector goes in by std::ref to be filled in place.
    // Each thread has a vector of its own and needs no lock.
    std::thread celThread(read, cel, std::ref(celSeen));
    std::thread streamThread(read, stream, std::ref(streamSeen));
    // The vectors may be read only after both joins.
    celThread.join();
    streamThread.join();
    ASSERT_EQ(celSeen.size(), 200u);
    ASSERT_EQ(streamSeen.size(), 200u);
    for (const auto& words : celSeen) ASSERT_EQ(words, kRedBlue);
    // 0x14 is 20, the grey of the second frame.
    for (const auto& words : streamSeen) ASSERT_EQ(words, std::vector<uint32_t>(32, 0x00141414));
}

}  // namespace
}  // namespace tarnwick
