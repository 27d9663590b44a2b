/*
 * Builds the shortcut list as plain text lines. AddEntries() walks the menu bar's actions, going
 * down into submenus, and writes a line for each entry with keys; KeyTableLines() then adds fixed
 * lines. The menus are read at the time of the call, so changed keys show in the next list.
 */
#include "ui/key_table.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace tarnwick {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("KeyTable", text); }

QString KeysText(const QList<QKeySequence>& keys) {
    QStringList texts;
    for (const QKeySequence& key : keys) texts << key.toString(QKeySequence::NativeText);
    return texts.join(QStringLiteral(", "));
}

// The entries of `actions` that have keys, in menu order, submenus included.
void AddEntries(const QList<QAction*>& actions, QStringList& lines) {
    for (const QAction* action : actions) {
        // An action that opens a submenu gives no line itself; its entries do.
        if (const QMenu* menu = action->menu()) {
            AddEntries(menu->actions(), lines);
        } else if (!action->shortcuts().isEmpty()) {
            QString text = action->text();
            // The '&' marks the letter underlined in a menu and would show as itself here.
            text.remove('&');
            lines << KeysText(action->shortcuts()) + '\t' + text;
        }
    }
}

}  // namespace

QStringList KeyTableLines(const QMenuBar& menus) {
    QStringList lines;
    AddEntries(menus.actions(), lines);
    // Written by hand: they must be kept in step with the widgets that handle these keys.
    lines << Tr("Up, Down") + '\t' + Tr("The file or folder before or after, in the lists")
          << Tr("Home, End") + '\t' + Tr("The first or last file, in the file list while nothing plays")
          << Tr("Enter") + '\t' + Tr("Opens the folder or disc image chosen; leaves the thumbnails")
          << Tr("Ctrl+Wheel") + '\t' + Tr("Zooms at the pointer")
          << Tr("Ctrl+C") + '\t' + Tr("Copies the log's selected text, in the log")
          << Tr("Space") + '\t' + Tr("Ticks the check box that has the focus")
          << Tr("Tab") + '\t' + Tr("The next part of the window");
    return lines;
}

}  // namespace tarnwick
