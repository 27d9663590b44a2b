// The status line under the window's parts, and the slider that follows the frame shown or
// the sound's position.

#include <QLabel>
#include <cmath>

#include "audio/sound_timing.h"
#include "ui/disc_drive.h"
#include "ui/file_browser.h"
#include "ui/main_window.h"
#include "ui/picture_panel.h"
#include "ui/picture_view.h"
#include "ui/real_speed_player.h"
#include "ui/seek_slider.h"

namespace tarnwick {

void MainWindow::showStatus() {
    ViewFacts view;
    view.zoom = view_->Scale();
    if (const Sound* sound = player_->LoadedSound(); sound && !hasFrames()) {
        view.soundLength = std::llround(sound->Seconds() * 1000);
        if (const std::optional<int64_t> frame = player_->PlayingSoundFrame())
            view.soundMilliseconds = std::llround(SoundSecondsAt(*sound, *frame) * 1000);
    }
    const QString text = StatusText(shownFacts_, framePosition_, view);
    // Inside an image, the path there comes first.
    const QString inner = disc_->PathInImage(browser_->FileName());
    view_->SetStatus(inner.isEmpty() || text.isEmpty() ? inner + text : inner + QStringLiteral(" · ") + text);
}

void MainWindow::followFrame() {
    if (film_) {
        framePosition_.Advance(film_->offset(), film_->frameDuration(), film_->frameTime());
    } else if (frames_) {
        // After its last frame an animation starts over: a position below the last one.
        const auto shown = static_cast<std::size_t>(framePosition_.Frame());
        framePosition_.Advance(shown >= frames_->FrameCount() ? -1 : framePosition_.Frame(), playback_.Delay());
    } else {
        return;
    }
    followSlider();
    showStatus();
}

void MainWindow::followSlider() {
    if (hasFrames()) seekSlider_->Follow(framePosition_.Frame() - 1);
}

}  // namespace tarnwick
