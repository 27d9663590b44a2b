#pragma once
// A menu entry with its keys and the object name that tests find it by.

#include <QAction>
#include <QMenu>

namespace tarnwick {

inline QAction* AddMenuEntry(QMenu& menu, const QString& text, const QList<QKeySequence>& keys, const QString& name) {
    QAction* action = menu.addAction(text);
    action->setShortcuts(keys);
    action->setObjectName(name);
    return action;
}

}  // namespace tarnwick
