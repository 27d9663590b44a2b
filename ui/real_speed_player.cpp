#include "ui/real_speed_player.h"

#include <algorithm>

#include "audio/sound_file.h"
#include "audio/sound_timing.h"
#include "ui/real_speed_clock.h"

namespace tarnwick {

RealSpeedPlayer::RealSpeedPlayer(std::unique_ptr<SoundOutput> output, Log log)
    : output_(std::move(output)), log_(std::move(log)) {}

RealSpeedPlayer::~RealSpeedPlayer() { Stop(); }

void RealSpeedPlayer::SetOutput(std::unique_ptr<SoundOutput> output) {
    Stop();
    output_ = std::move(output);
}

void RealSpeedPlayer::Load(const std::string& path) {
    Stop();
    path_ = path;
    sound_.reset();
    soundRead_ = false;
    film_.reset();
}

void RealSpeedPlayer::SetSound(Sound sound) {
    Stop();
    sound_ = std::move(sound);
    soundRead_ = true;
}

void RealSpeedPlayer::PlaySound() {
    Stop();
    if (sound_ && !output_->Start(*sound_, 0)) SaySoundDeviceMissing();
}

bool RealSpeedPlayer::StartFilm(const FilmStream& stream) {
    Stop();
    if (!film_) {
        auto index = IndexFilm(path_);
        if (!index || index->frames.empty()) return false;
        film_ = std::move(index).value();
    }
    if (!soundRead_) {
        // A film without sound, or with one that cannot be decoded, plays silently.
        auto sound = ReadSound(path_);
        if (sound && sound->Frames() > 0) sound_ = std::move(sound).value();
        soundRead_ = true;
    }
    std::vector<uint32_t> times;
    times.reserve(film_->frames.size());
    for (const FilmFrame& frame : film_->frames) times.push_back(frame.time);
    schedule_ = FrameSchedule::FromStreamTimes(times, sound_ ? SoundSecondsAt(*sound_, sound_->Frames()) : 0.0);

    // The frame shown stays for its own time first; after the last one the walk wraps, so
    // the run starts over from the first.
    shown_ = ShownFrame(stream);
    if (shown_ >= schedule_.Frames() - 1) shown_ = -1;
    clock_ = StartSound(schedule_.FrameSeconds(std::max(shown_, 0)));
    return true;
}

bool RealSpeedPlayer::Tick(FilmStream& stream, const std::function<void()>& decoded) {
    if (!clock_) return false;
    const double now = clock_->Seconds();
    const int32_t due = std::min(schedule_.DueFrame(now), schedule_.Frames() - 1);
    // Frames that came due together are all decoded, since each builds on the one before;
    // the bound keeps a walk that does not move from holding the tick.
    for (int32_t calls = due - shown_ + 2; shown_ < due && calls > 0; --calls) {
        (void)stream.Next();  // a frame that fails keeps the one before; the walk moves on all the same
        const int32_t nowShown = ShownFrame(stream);
        const bool moved = nowShown != shown_ && nowShown >= 0;
        shown_ = nowShown;
        if (moved) decoded();
    }
    if (!schedule_.Over(now)) return true;
    Stop();
    return false;
}

void RealSpeedPlayer::Stop() {
    output_->Stop();
    clock_.reset();
}

int32_t RealSpeedPlayer::ShownFrame(const FilmStream& stream) const {
    if (!film_) return -1;
    const int64_t dataAt = stream.offset() + kFrameDataAt;
    const auto after = std::upper_bound(film_->frames.begin(), film_->frames.end(), dataAt,
                                        [](int64_t at, const FilmFrame& frame) { return at < frame.dataOffset; });
    return static_cast<int32_t>(after - film_->frames.begin()) - 1;
}

std::unique_ptr<PlaybackClock> RealSpeedPlayer::StartSound(double seconds) {
    if (!sound_) return std::make_unique<MonotonicClock>(seconds);
    const int64_t first = SoundFrameAt(*sound_, seconds);
    if (!output_->Start(*sound_, first)) {
        SaySoundDeviceMissing();
        return std::make_unique<MonotonicClock>(seconds);
    }
    return std::make_unique<SoundClock>(*output_, SoundSecondsAt(*sound_, first));
}

void RealSpeedPlayer::SaySoundDeviceMissing() {
    if (deviceMissingSaid_) return;
    deviceMissingSaid_ = true;
    log_(QStringLiteral("No sound device found: playing without sound."));
}

}  // namespace tarnwick
