#include "ui/status_text.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace tarnwick {

void FramePosition::Restart(int32_t duration) {
    frame_ = 1;
    milliseconds_ = 0;
    lastOffset_ = 0;
    lastDuration_ = duration;
}

void FramePosition::Advance(int64_t offset, int32_t duration) {
    if (offset < lastOffset_) {
        Restart(duration);
    } else {
        ++frame_;
        milliseconds_ += int64_t{10} * std::max(lastDuration_, 0);
        lastDuration_ = duration;
    }
    lastOffset_ = offset;
}

namespace {

QString Clock(int64_t milliseconds) {
    const int64_t centis = milliseconds / 10;
    return QStringLiteral("%1:%2.%3")
        .arg(centis / 6000)
        .arg(centis / 100 % 60, 2, 10, QChar('0'))
        .arg(centis % 100, 2, 10, QChar('0'));
}

}  // namespace

QString StatusText(const PictureFacts& facts, const FramePosition& position) {
    if (facts.kind.isEmpty()) return {};
    QStringList parts{facts.kind};
    if (!facts.channel.isEmpty()) parts << QCoreApplication::translate("StatusText", "channel %1").arg(facts.channel);
    parts << QStringLiteral("%1 × %2").arg(facts.size.width()).arg(facts.size.height())
          << QCoreApplication::translate("StatusText", "%1 bits per pixel").arg(facts.bitsPerPixel);
    if (!facts.coding.isEmpty()) parts << facts.coding;
    if (facts.frameCount > 0) {
        parts << QCoreApplication::translate("StatusText", "frame %1 of %2").arg(position.Frame()).arg(facts.frameCount);
        parts << Clock(position.Milliseconds());
    }
    return parts.join(QStringLiteral(" · "));
}

}  // namespace tarnwick
