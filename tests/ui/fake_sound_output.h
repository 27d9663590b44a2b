#pragma once
// A sound device for tests: it plays nothing, and its position is what the test sets, or,
// for a device that is slow to start, what the real clock gives after its delay.

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "ui/sound_output.h"

namespace tarnwick::testing {

struct FakeSoundDevice {
    bool present = true;  // false: every start is refused, as without a device
    int starts = 0;
    int stops = 0;
    int64_t firstFrame = -1;
    int32_t rate = 0;
    int32_t channels = 0;
    double position = 0.0;  // seconds played since the start
    bool playing = false;
    double volume = 1.0;
    // When set, the position runs with the real clock, from this many seconds after a start.
    std::optional<double> startDelay;
    std::chrono::steady_clock::time_point startedAt;
};

class FakeSoundOutput final : public SoundOutput {
public:
    explicit FakeSoundOutput(std::shared_ptr<FakeSoundDevice> device) : device_(std::move(device)) {}
    bool Start(const Sound& sound, int64_t firstFrame) override {
        ++device_->starts;
        if (!device_->present) return false;
        device_->firstFrame = firstFrame;
        device_->rate = sound.format.rate;
        device_->channels = sound.format.channels;
        device_->position = 0.0;
        device_->playing = true;
        device_->startedAt = std::chrono::steady_clock::now();
        return true;
    }
    void Stop() override {
        ++device_->stops;
        device_->playing = false;
    }
    double PlayedSeconds() override {
        if (!device_->startDelay) return device_->position;
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - device_->startedAt;
        return std::max(0.0, since.count() - *device_->startDelay);
    }
    bool Playing() override { return device_->playing; }
    void SetVolume(double volume) override { device_->volume = volume; }

private:
    std::shared_ptr<FakeSoundDevice> device_;
};

}  // namespace tarnwick::testing
