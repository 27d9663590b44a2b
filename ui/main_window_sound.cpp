// Sound files and streams that hold only sound: their waveform stands where a picture would.

#include "ui/main_window.h"

#include <cmath>

#include "audio/sound_timing.h"
#include "audio/waveform.h"
#include "core/display.h"
#include "ui/picture_panel.h"
#include "ui/real_speed_player.h"
#include "ui/seek_slider.h"

namespace tarnwick {
void MainWindow::showSound(Sound sound, Picture waveform) {
    // Kept as the loaded picture, so that "Save" writes it like any other.
    picture_ = std::move(waveform);
    Bitmap& panel = picturePanel_->Picture();
    panel.SetSize(picture_.width(), picture_.height());
    for (int32_t y = 0; y < picture_.height(); ++y) PictureRowToBitmap(picture_, y, panel.ScanLine(y));
    picturePanel_->PictureChanged();
    pictureShown_ = true;
    player_->SetSound(std::move(sound));
    seekSlider_->SetRange(static_cast<int>(std::llround(player_->LoadedSound()->Seconds() * 1000)));
    showStatus();
}

void MainWindow::followSound() {
    const bool playing = player_->Tick({});
    const std::optional<int64_t> frame = playing ? player_->PlayingSoundFrame() : std::nullopt;
    showStatus();
    if (!frame || !player_->LoadedSound()) {
        // Played to its end, the sound starts from its beginning next time.
        picturePanel_->SetCursor(std::nullopt);
        seekSlider_->Follow(0);
        return;
    }
    picturePanel_->SetCursor(WaveformColumn(*player_->LoadedSound(), *frame, picturePanel_->Picture().Width()));
    seekSlider_->Follow(static_cast<int>(std::llround(SoundSecondsAt(*player_->LoadedSound(), *frame) * 1000)));
}

}  // namespace tarnwick
