/*
 * Lets a widget take chosen keys before shortcuts do, through an event filter that answers Qt's
 * ShortcutOverride event.
 */
#include "ui/keys_kept.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <utility>

namespace tarnwick {

namespace {

// A child of the widget it watches, so it is deleted along with it.
class KeyKeeper : public QObject {
public:
    KeyKeeper(QWidget* widget, const QList<int>& keys, std::function<bool()> keeping)
        : QObject(widget), keys_(keys), keeping_(std::move(keeping)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        // Qt sends this event to the focused widget before it tries the shortcuts.
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override hands the key to the widget instead of the shortcut.
        if (key->modifiers() == Qt::NoModifier && keys_.contains(key->key()) && (!keeping_ || keeping_())) event->accept();
        // The event is not swallowed, so the widget still sees it.
        return false;
    }

private:
    QList<int> keys_;
    std::function<bool()> keeping_;
};

}  // namespace

void KeepKeys(QWidget* widget, const QList<int>& keys, std::function<bool()> keeping) {
    widget->installEventFilter(new KeyKeeper(widget, keys, std::move(keeping)));
}

}  // namespace tarnwick
