#pragma once
// A sound device for tests: it plays nothing, and its position is what the test sets.

#include <memory>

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
        return true;
    }
    void Stop() override {
        ++device_->stops;
        device_->playing = false;
    }
    double PlayedSeconds() override { return device_->position; }
    bool Playing() override { return device_->playing; }

private:
    std::shared_ptr<FakeSoundDevice> device_;
};

}  // namespace tarnwick::testing
