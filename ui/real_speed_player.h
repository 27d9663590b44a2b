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
#include "load/stream_contents.h"
#include "stream/film_stream.h"
#include "ui/frame_schedule.h"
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

    // Where the sound goes from the next start on, as loud as set last.
    void SetOutput(std::unique_ptr<SoundOutput> output);
    // How loud the sound plays, at once and from then on: 0 silent, 1 as recorded.
    void SetVolume(double volume);

    // A newly loaded file: stops what plays and forgets the previous file's film and sound.
    // `contents` is none for a file that is no stream, or did not load.
    void Load(std::unique_ptr<StreamContents> contents);
    // The loaded file is a sound alone (a sound file, or a stream without a film).
    void SetSound(Sound sound);
    // The sound alone, or the stream's once HasSound() found it; none otherwise.
    const Sound* LoadedSound() const { return sound_; }
    // Whether the loaded file has sound to play with its pictures.
    bool HasSound();
    // Where the loaded film's frames are; none when they cannot be found.
    const FilmIndex* Film();

    // Plays the loaded sound from `seconds` on.
    void PlaySound(double seconds = 0.0);
    // Starts a run over `stream` (the loaded file's) from the frame after the one shown to
    // its end, moving it on with `step`. False when its frames cannot be found by their
    // times; nothing plays then.
    bool StartFilm(const FilmStream& stream, std::function<bool()> step);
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
    double volume_ = 1.0;
    Log log_;
    bool deviceMissingSaid_ = false;
    bool rateRefusalSaid_ = false;  // for the loaded file

    std::unique_ptr<StreamContents> contents_;
    std::optional<Sound> soundAlone_;
    const Sound* sound_ = nullptr;  // soundAlone_, or the stream's
    std::unique_ptr<TimedFilm> timedFilm_;

    TimedFrames* frames_ = nullptr;  // of the run
    bool withSound_ = false;
    std::unique_ptr<PlaybackClock> clock_;
};

}  // namespace tarnwick
