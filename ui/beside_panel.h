#pragma once
// The buttons and check boxes that stand beside the picture panel at fixed places. Clicking
// one leaves the focus where it was, so that Space goes on playing and stopping.

#include <QRect>
#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;

namespace tarnwick {

// Named `name` for tests, with `tip` as its tool tip.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect place, const QString& tip);
// Widened where the caption would be cut off in this font.
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption, QRect place, const QString& tip);

}  // namespace tarnwick
