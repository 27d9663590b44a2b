#pragma once
// Keys that a widget keeps for itself while it has the focus, ahead of the window's
// shortcuts for the same keys.

#include <QList>

class QWidget;

namespace tarnwick {

// `widget` handles `keys` itself when it has the focus; elsewhere they stay shortcuts.
void KeepKeys(QWidget* widget, const QList<int>& keys);

}  // namespace tarnwick
