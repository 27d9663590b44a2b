#pragma once
// Playback at real speed: a film by its stream times with its sound, an animation or slide
// show by its own times (a slide show with its stream's sound), and sound files. The
// sound's sample clock decides which frame is due; without a sound device the monotonic
// clock does, and the log says so once.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/sound.h"
#include "core/byte_source.h"
#include "stream/film_index.h"
#include "stream/film_stream.h"
#include "stream/frame_schedule.h"
#include "ui/sound_output.h"
#include "ui/timed_frames.h"

namespace tarnwick {

class TimedFilm;

class RealSpeedPlayer {
public:
    using Log = std::function<void(const QString&)>;
    RealSpeedPlayer(std::unique_ptr<SoundOutput> output, Log log);
    ~RealSpeedPlayer();
    RealSpeedPlayer(const RealSpeedPlayer&) = delete;
    RealSpeedPlayer& operator=(const RealSpeedPlayer&) = delete;

    // Where the sound goes from the next start on.
    void SetOutput(std::unique_ptr<SoundOutput> output);

    // A newly loaded file: stops what plays and forgets the previous file's film and sound.
    // `source` is none when the file could not be opened.
    void Load(std::shared_ptr<ByteSource> source);
    // The loaded file is a sound alone (a sound file, or a stream without a film).
    void SetSound(Sound sound);
    const std::optional<Sound>& LoadedSound() const { return sound_; }
    // Whether the loaded file has sound to play with its pictures; read once, at the first ask.
    bool HasSound();
    // Where the loaded film's frames are, found once at the first ask; none when they
    // cannot be found.
    const FilmIndex* Film();

    // Plays the loaded sound from `seconds` on.
    void PlaySound(double seconds = 0.0);
    // Starts a run over `stream` (the loaded file's) from the frame after the one shown to
    // its end. False when its frames cannot be found by their times; nothing plays then.
    bool StartFilm(FilmStream& stream);
    // Starts a run over `frames` (which must outlive it), with the loaded file's sound
    // when `withSound`.
    void StartFrames(TimedFrames& frames, bool withSound);
    // A run or a sound plays.
    bool Running() const { return clock_ != nullptr; }
    // Steps to every frame that has come due since the last call, calling `decoded` after
    // each that gave a new one. False once the run (or the sound alone) is over.
    bool Tick(const std::function<void()>& decoded);
    // The frame of the loaded sound that plays now; none while no sound plays.
    std::optional<int64_t> PlayingSoundFrame();
    // Ends a run and silences the sound.
    void Stop();

private:
    void Run(TimedFrames* frames, bool withSound);
    // Starts the sound at `seconds` of its stream's time, when the run has one; the clock
    // that follows it.
    std::unique_ptr<PlaybackClock> StartClock(double seconds);
    void SaySoundDeviceMissing();

    std::unique_ptr<SoundOutput> output_;
    Log log_;
    bool deviceMissingSaid_ = false;
    bool rateRefusalSaid_ = false;  // for the loaded file

    std::shared_ptr<ByteSource> source_;
    std::optional<Sound> sound_;
    bool soundRead_ = false;  // of a stream's, read at its first ask
    std::optional<FilmIndex> film_;
    bool filmIndexed_ = false;
    std::unique_ptr<TimedFilm> timedFilm_;

    TimedFrames* frames_ = nullptr;  // of the run
    bool withSound_ = false;
    std::unique_ptr<PlaybackClock> clock_;
};

}  // namespace tarnwick
