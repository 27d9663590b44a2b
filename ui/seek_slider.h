#pragma once
// The slider under the picture: which frame of a film or animation is shown, or where in a
// sound playback stands. It follows playback without seeking, and seeks when the user moves it.

#include <QSlider>

namespace tarnwick {

class SeekSlider : public QSlider {
    Q_OBJECT
public:
    explicit SeekSlider(QWidget* parent);
    // Positions 0..last; hidden with last below 1.
    void SetRange(int last);
    // Shows `position` without raising Sought().
    void Follow(int position);

signals:
    // The user moved the slider to `position`.
    void Sought(int position);
};

}  // namespace tarnwick
