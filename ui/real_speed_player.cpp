/*
 * Runs timed frames, a sound or both against one clock. Each start goes through Stop and
 * StartClock, which picks the sound's clock or, failing that, the monotonic one; the owner then
 * calls Tick repeatedly, which steps the frames up to the clock's time and stops the run at its
 * end. A set clock_ is what marks a run as going.
 */
#include "ui/real_speed_player.h"

#include <algorithm>
#include <limits>

#include "audio/sound_timing.h"
#include "ui/real_speed_clock.h"
#include "ui/timed_film.h"

namespace tarnwick {

RealSpeedPlayer::RealSpeedPlayer(std::unique_ptr<SoundOutput> output, Log log)
    : output_(std::move(output)), log_(std::move(log)) {}

RealSpeedPlayer::~RealSpeedPlayer() { Stop(); }

void RealSpeedPlayer::SetOutput(std::unique_ptr<SoundOutput> output) {
    // The running clock may hold a reference to the old output, so it goes first.
    Stop();
    output_ = std::move(output);
    output_->SetVolume(volume_);
}

void RealSpeedPlayer::SetVolume(double volume) {
    volume_ = volume;
    output_->SetVolume(volume_);
}

void RealSpeedPlayer::Load(std::unique_ptr<StreamContents> contents) {
    // Stop comes before the rest because the output may still be playing a sound owned by the old
    // contents; timedFilm_ was built on their index and goes before them too.
    Stop();
    timedFilm_.reset();
    contents_ = std::move(contents);
    soundAlone_.reset();
    sound_ = nullptr;
    rateRefusalSaid_ = false;
}

bool RealSpeedPlayer::HasSound() {
    if (!sound_ && contents_) sound_ = contents_->StreamSound();
    return sound_ != nullptr;
}

const FilmIndex* RealSpeedPlayer::Film() { return contents_ ? contents_->Film() : nullptr; }

void RealSpeedPlayer::SetSound(Sound sound) {
    // Load clears the former sound and contents first; sound_ then points into soundAlone_ itself,
    // not at the argument.
    Load(nullptr);
    soundAlone_ = std::move(sound);
    sound_ = &*soundAlone_;
}

void RealSpeedPlayer::PlaySound(double seconds) {
    if (!sound_) return;
    Stop();
    withSound_ = true;
    clock_ = StartClock(std::clamp(seconds, 0.0, sound_->Seconds()));
}

bool RealSpeedPlayer::StartFilm(const FilmStream& stream, std::function<bool()> step) {
    Stop();
    const FilmIndex* index = Film();
    if (!index) return false;
    // Built once per loaded file and reused: `stream` and `step` of later calls are ignored until
    // the next Load.
    if (!timedFilm_) timedFilm_ = std::make_unique<TimedFilm>(stream, *index, std::move(step));
    Run(timedFilm_.get(), true);
    return true;
}

void RealSpeedPlayer::StartFrames(TimedFrames& frames, bool withSound) { Run(&frames, withSound); }

void RealSpeedPlayer::Run(TimedFrames* frames, bool withSound) {
    Stop();
    frames_ = frames;
    withSound_ = withSound && HasSound();
    frames_->BeginRun();
    clock_ = StartClock(frames_->ShownSeconds());
}

bool RealSpeedPlayer::Tick(const std::function<void()>& decoded) {
    if (!clock_) return false;
    const double now = clock_->Seconds();
    // Frames that came due together are all stepped to, since each may build on the one
    // before; the bound keeps a walk that does not move from holding the tick.
    for (int32_t calls = frames_ ? frames_->Count() + 2 : 0; calls > 0; --calls) {
        const std::optional<double> next = frames_->NextSeconds();
        if (!next || *next > now) break;
        if (frames_->Advance()) decoded();
    }
    // With no pictures the end starts at the lowest value, so the sound's end alone decides.
    double ends = frames_ ? frames_->EndSeconds() : std::numeric_limits<double>::lowest();
    // A sound that outlasts the pictures plays to its end.
    if (withSound_) ends = std::max(ends, SoundSecondsAt(*sound_, sound_->Frames()));
    if (now < ends) return true;
    Stop();
    return false;
}

std::optional<int64_t> RealSpeedPlayer::PlayingSoundFrame() {
    if (!clock_ || !withSound_) return std::nullopt;
    return SoundFrameAt(*sound_, clock_->Seconds());
}

void RealSpeedPlayer::Stop() {
    output_->Stop();
    clock_.reset();
    frames_ = nullptr;
}

std::unique_ptr<PlaybackClock> RealSpeedPlayer::StartClock(double seconds) {
    if (!withSound_) return std::make_unique<MonotonicClock>(seconds);
    if (!DeviceMayPlayRate(sound_->format.rate)) {
        if (!rateRefusalSaid_)
            log_(QStringLiteral("The sound's rate of %1 Hz cannot be played: playing without sound.")
                     .arg(sound_->format.rate));
        rateRefusalSaid_ = true;
        return std::make_unique<MonotonicClock>(seconds);
    }
    const int64_t first = SoundFrameAt(*sound_, seconds);
    if (!output_->Start(*sound_, first)) {
        SaySoundDeviceMissing();
        return std::make_unique<MonotonicClock>(seconds);
    }
    // Counts from the time of the sound frame really started at, which may differ a little from
    // `seconds`.
    return std::make_unique<SoundClock>(*output_, SoundSecondsAt(*sound_, first));
}

void RealSpeedPlayer::SaySoundDeviceMissing() {
    // Said once for the player's life, unlike the rate refusal, which Load allows again for the
    // next file.
    if (deviceMissingSaid_) return;
    deviceMissingSaid_ = true;
    log_(QStringLiteral("No sound device found: playing without sound."));
}

}  // namespace tarnwick
