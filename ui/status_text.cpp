/*
 * Builds the status line from facts about the picture, the position in playback and the view.
 * FramePosition follows the frames and works out the elapsed time, from stream times when they
 * move and from summed durations otherwise; StatusText joins the parts that apply.
 */
#include "ui/status_text.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "stream/stream_clock.h"
#include "ui/playback_controller.h"

namespace tarnwick {

void FramePosition::Restart(int32_t duration, std::optional<uint32_t> time) {
    frame_ = 1;
    summed_ = 0;
    lastOffset_ = 0;
    lastDuration_ = duration;
    firstTime_ = time_ = time;
    timed_ = false;
}

void FramePosition::Advance(int64_t offset, int32_t duration, std::optional<uint32_t> time) {
    // An offset behind the last one means the frames began again: offsets 0, 500, 900, 0 count as
    // frames 1, 2, 3, 1.
    if (offset < lastOffset_) {
        Restart(duration, time);
    } else {
        ++frame_;
        // Adds the time of the frame being left, not of the new one, so frame 1 stands at 0; a
        // negative duration adds nothing.
        summed_ += MillisecondsOf(std::max(lastDuration_, 0));
        lastDuration_ = duration;
        time_ = time;
        // Stays set once a time differs from the first; while all times are the same, the summed
        // durations count.
        timed_ = timed_ || (time && firstTime_ && *time != *firstTime_);
    }
    lastOffset_ = offset;
}

int64_t FramePosition::Milliseconds() const {
    // A time before the first would wrap in the unsigned subtraction below, hence the sum instead.
    if (!timed_ || !time_ || *time_ < *firstTime_) return summed_;
    return std::llround((*time_ - *firstTime_) * 1000.0 / kStreamTicksPerSecond);
}

namespace {

QString Clock(int64_t milliseconds) {
    // 83456 ms becomes 8345 hundredths, shown as 1:23.45; the rest is cut off, not rounded.
    const int64_t centis = milliseconds / 10;
    return QStringLiteral("%1:%2.%3")
        .arg(centis / 6000)
        .arg(centis / 100 % 60, 2, 10, QChar('0'))
        .arg(centis % 100, 2, 10, QChar('0'));
}

}  // namespace

QString StatusText(const PictureFacts& facts, const FramePosition& position, const ViewFacts& view) {
    if (!facts.summary.isEmpty()) return facts.summary;
    if (facts.kind.isEmpty()) return {};
    QStringList parts{facts.kind};
    if (!facts.sound.isEmpty()) {
        parts << facts.sound;
        if (view.soundMilliseconds)
            parts << QCoreApplication::translate("StatusText", "%1 of %2")
                         .arg(Clock(*view.soundMilliseconds), Clock(view.soundLength));
        return parts.join(QStringLiteral(" · "));
    }
    if (!facts.channel.isEmpty()) parts << QCoreApplication::translate("StatusText", "channel %1").arg(facts.channel);
    parts << QStringLiteral("%1 × %2").arg(facts.size.width()).arg(facts.size.height())
          << QCoreApplication::translate("StatusText", "%1 bits per pixel").arg(facts.bitsPerPixel);
    if (!facts.coding.isEmpty()) parts << facts.coding;
    if (facts.frameCount > 0) {
        parts << QCoreApplication::translate("StatusText", "frame %1 of %2").arg(position.Frame()).arg(facts.frameCount);
        parts << Clock(position.Milliseconds());
    }
    // A negative count leaves this part out, while 0 is shown.
    if (facts.framesHeld >= 0)
        parts << QCoreApplication::translate("StatusText", "cut short: %n frames", nullptr, facts.framesHeld);
    if (facts.withSound)
        parts << (*facts.withSound ? QCoreApplication::translate("StatusText", "with sound")
                                   : QCoreApplication::translate("StatusText", "silent"));
    if (view.zoom) parts << QStringLiteral("%1%").arg(std::lround(*view.zoom * 100));
    return parts.join(QStringLiteral(" · "));
}

}  // namespace tarnwick
