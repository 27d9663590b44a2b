#pragma once
// The machine's default sound device through Qt Multimedia.

#include <QBuffer>
#include <memory>

#include "ui/sound_output.h"

class QAudioSink;

namespace tarnwick {

class DeviceSoundOutput final : public SoundOutput {
public:
    DeviceSoundOutput();
    ~DeviceSoundOutput() override;
    bool Start(const Sound& sound, int64_t firstFrame) override;
    void Stop() override;
    double PlayedSeconds() override;
    bool Playing() override;
    void SetVolume(double volume) override;

private:
    std::unique_ptr<QAudioSink> sink_;
    // Reads the sound's own samples in place.
    QBuffer samples_;
    double volume_ = 1.0;
};

}  // namespace tarnwick
