#pragma once
// Playback by the film's own stream times with its sound, and the playing of sound files.
// The sound's sample clock decides which frame is due; without a sound device the
// monotonic clock does, and the log says so once.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/sound.h"
#include "stream/film_index.h"
#include "stream/film_stream.h"
#include "stream/frame_schedule.h"
#include "ui/sound_output.h"

namespace tarnwick {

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
    void Load(const std::string& path);
    // The loaded file is a sound alone (a sound file, or a stream without a film).
    void SetSound(Sound sound);
    const std::optional<Sound>& LoadedSound() const { return sound_; }

    // Plays the loaded sound from its start.
    void PlaySound();
    // Starts a run over `stream` (the loaded file's) from the frame after the one shown to
    // its end. False when its frames cannot be found by their times; nothing plays then.
    bool StartFilm(const FilmStream& stream);
    bool FilmRunning() const { return clock_ != nullptr; }
    // Decodes every frame that has come due since the last call, calling `decoded` after
    // each. False once the run is over.
    bool Tick(FilmStream& stream, const std::function<void()>& decoded);
    // Ends a run and silences the sound.
    void Stop();

private:
    // The frame the open stream's walk stands on: the last one at or before its position,
    // -1 before the first.
    int32_t ShownFrame(const FilmStream& stream) const;
    // Starts the sound at `seconds` of its stream's time; the clock that follows it.
    std::unique_ptr<PlaybackClock> StartSound(double seconds);
    void SaySoundDeviceMissing();

    std::unique_ptr<SoundOutput> output_;
    Log log_;
    bool deviceMissingSaid_ = false;

    std::string path_;
    std::optional<Sound> sound_;
    bool soundRead_ = false;  // of a film's stream, read at its first run
    std::optional<FilmIndex> film_;

    FrameSchedule schedule_;
    std::unique_ptr<PlaybackClock> clock_;
    int32_t shown_ = -1;
};

}  // namespace tarnwick
