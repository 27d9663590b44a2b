/*
 * Plays a sound by letting an audio sink pull its samples from a buffer that points straight at
 * them. Each Start builds a new sink after stopping the old one, and Stop releases both, so the
 * sound passed to Start must stay alive and unchanged until then.
 */
#include "ui/device_sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>

namespace tarnwick {

DeviceSoundOutput::DeviceSoundOutput() = default;

// Members are destroyed in reverse order, which would take the buffer away before the sink that
// reads it; Stop ends the sink first.
DeviceSoundOutput::~DeviceSoundOutput() { Stop(); }

bool DeviceSoundOutput::Start(const Sound& sound, int64_t firstFrame) {
    Stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(sound.format.rate);
    format.setChannelCount(sound.format.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return false;

    // Frames become samples here: frame 100 of a stereo sound is sample 200. A start past the end
    // leaves nothing to play.
    const int64_t first = std::clamp<int64_t>(firstFrame, 0, sound.Frames()) * sound.format.channels;
    samples_.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(sound.samples.data() + first),
                                             static_cast<qsizetype>((static_cast<int64_t>(sound.samples.size()) - first) *
                                                                    static_cast<int64_t>(sizeof(int16_t)))));
    // QBuffer takes new data only while closed, which the Stop above saw to, and the sink needs it
    // open to read.
    samples_.open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setVolume(volume_);
    sink_->start(&samples_);
    if (sink_->error() == QAudio::NoError) return true;
    Stop();
    return false;
}

void DeviceSoundOutput::Stop() {
    // Stopping alone lets the sound server play out what it holds (over half a second);
    // dropping the buffered samples first silences it at once.
    if (sink_) {
        // Only the sink is muted; volume_ keeps the chosen loudness for the next Start.
        sink_->setVolume(0.0);
        sink_->reset();
        sink_->stop();
    }
    sink_.reset();
    samples_.close();
    samples_.setData(QByteArray());
}

// Counted from the frame Start was given, not from the beginning of the sound.
double DeviceSoundOutput::PlayedSeconds() { return sink_ ? static_cast<double>(sink_->processedUSecs()) / 1e6 : 0.0; }

void DeviceSoundOutput::SetVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (sink_) sink_->setVolume(volume_);
}

bool DeviceSoundOutput::Playing() {
    // Idle is the sink's word for having played everything it was given.
    return sink_ && sink_->error() == QAudio::NoError && sink_->state() == QAudio::ActiveState;
}

}  // namespace tarnwick
