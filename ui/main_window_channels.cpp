// The channels of a streamed animation: the window shows one at a time, chosen in the
// selector that appears for such files.

#include <QComboBox>
#include <QSignalBlocker>

#include "ui/main_window.h"
#include "ui/picture_panel.h"
#include "ui/seek_slider.h"
#include "ui/timed_sequence.h"

namespace tarnwick {

void MainWindow::offerChannels(const std::shared_ptr<ByteSource>& source) {
    // Only a streamed animation's channels have names.
    if (frames_->Label().empty()) return;
    Result<std::vector<std::unique_ptr<FrameSequence>>> all = OpenFrameSequences(source);
    if (!all || all->size() < 2) {
        shownFacts_.channel = QString::fromStdString(frames_->Label());
        return;
    }
    channels_ = std::move(all).value();
    const QSignalBlocker quiet(channelSelector_);
    channelSelector_->clear();
    for (const std::unique_ptr<FrameSequence>& channel : channels_)
        channelSelector_->addItem(tr("Channel %1").arg(QString::fromStdString(channel->Label())));
    // The loaded sequence is the first channel; the window goes on with it.
    channels_.front().reset();
    channelShown_ = 0;
    channelSelector_->setCurrentIndex(0);
    channelSelector_->show();
    shownFacts_.channel = QString::fromStdString(frames_->Label());
}

void MainWindow::onChannelChosen() {
    const int chosen = channelSelector_->currentIndex();
    if (chosen < 0 || chosen == channelShown_ || static_cast<std::size_t>(chosen) >= channels_.size()) return;
    FrameSequence& next = *channels_[static_cast<std::size_t>(chosen)];
    next.Rewind();
    Result<Frame> first = next.Next();
    if (!first) {
        // A channel whose first frame cannot be shown is not taken, as a file that does not load.
        const QSignalBlocker quiet(channelSelector_);
        channelSelector_->setCurrentIndex(channelShown_);
        return;
    }
    onStop();
    framePlayed_ = false;
    sequence_.reset();
    channels_[static_cast<std::size_t>(channelShown_)] = std::move(frames_);
    frames_ = std::move(channels_[static_cast<std::size_t>(chosen)]);
    channelShown_ = chosen;
    shownFacts_.size = QSize(first->picture.width(), first->picture.height());
    shownFacts_.frameCount = static_cast<int32_t>(frames_->FrameCount());
    shownFacts_.channel = QString::fromStdString(frames_->Label());
    showFirstFrame(std::move(first).value());
    seekSlider_->SetRange(static_cast<int>(frames_->FrameCount()) - 1);
}

}  // namespace tarnwick
