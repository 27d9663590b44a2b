#include "ui/seek_slider.h"

#include <QSignalBlocker>

namespace tarnwick {

SeekSlider::SeekSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // Clicking the slider must not take the focus that the playback keys work through.
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(this, &QSlider::valueChanged, this, &SeekSlider::Sought);
}

void SeekSlider::SetRange(int last) {
    {
        const QSignalBlocker quiet(this);
        setRange(0, std::max(last, 0));
        setValue(0);
    }
    setPageStep(std::max(1, last / 10));
    setVisible(last > 0);
}

void SeekSlider::Follow(int position) {
    if (isSliderDown()) return;
    const QSignalBlocker quiet(this);
    setValue(position);
}

}  // namespace tarnwick
