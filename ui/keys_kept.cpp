#include "ui/keys_kept.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace tarnwick {

namespace {

class KeyKeeper : public QObject {
public:
    KeyKeeper(QWidget* widget, const QList<int>& keys) : QObject(widget), keys_(keys) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override hands the key to the widget instead of the shortcut.
        if (key->modifiers() == Qt::NoModifier && keys_.contains(key->key())) event->accept();
        return false;
    }

private:
    QList<int> keys_;
};

}  // namespace

void KeepKeys(QWidget* widget, const QList<int>& keys) { widget->installEventFilter(new KeyKeeper(widget, keys)); }

}  // namespace tarnwick
