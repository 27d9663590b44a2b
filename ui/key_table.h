#pragma once
// Every key the window answers to, as Help → Keyboard Shortcuts lists them: the keys of its
// menu entries, read from the entries as they are set, then the keys that act without one.

#include <QStringList>

class QMenuBar;

namespace tarnwick {

// One line a key: the keys, a tab, what they do.
QStringList KeyTableLines(const QMenuBar& menus);

}  // namespace tarnwick
