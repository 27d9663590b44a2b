// Sound files and streams that hold only sound: their waveform stands where a picture would.

#include "ui/main_window.h"

#include <cstring>

#include "audio/sound_file.h"
#include "audio/waveform.h"
#include "core/picdata.h"
#include "ui/picture_panel.h"
#include "ui/real_speed_player.h"

namespace tarnwick {

int MainWindow::showSoundFile(const QString& path) {
    auto sound = ReadSound(path.toStdString());
    if (!sound) return 1;
    auto waveform = DrawWaveform(*sound);
    if (!waveform) return 1;
    // Kept as the loaded picture, so that "Save" writes it like any other.
    picdata.width = waveform->width();
    picdata.height = waveform->height();
    if (!AllocatePicturePixels()) return 1;
    std::memcpy(picdata.pixels.get(), waveform->pixels(), static_cast<std::size_t>(waveform->pixelCount()) * 4);
    Bitmap& panel = picturePanel->Picture();
    panel.SetSize(picdata.width, picdata.height);
    for (int32_t y = 0; y < picdata.height; ++y)
        std::memcpy(panel.ScanLine(y), waveform->row(y), static_cast<std::size_t>(picdata.width) * 4);
    picturePanel->update();
    pictureShown_ = true;
    player_->SetSound(std::move(sound).value());
    return 0;
}

}  // namespace tarnwick
