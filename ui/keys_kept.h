#pragma once
// Keys that a widget keeps for itself while it has the focus, ahead of the window's
// shortcuts for the same keys.

#include <QList>
#include <functional>

class QWidget;

namespace tarnwick {

// `widget` handles `keys` itself when it has the focus (and `keeping` says so, when given);
// elsewhere they stay shortcuts.
void KeepKeys(QWidget* widget, const QList<int>& keys, std::function<bool()> keeping = {});

}  // namespace tarnwick
