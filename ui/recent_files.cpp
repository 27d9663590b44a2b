/*
 * Keeps the list, the settings and the menu's entries in step: Add changes the list, stores it and
 * rebuilds the entries.
 */
#include "ui/recent_files.h"

#include <QDir>
#include <QSettings>

namespace tarnwick {

namespace {
const QString kKey = QStringLiteral("recent/paths");
}  // namespace

RecentFiles::RecentFiles(QSettings& settings, QWidget* parent)
    : QMenu(tr("Open Recent"), parent), settings_(settings), paths_(settings.value(kKey).toStringList()) {
    Rebuild();
}

void RecentFiles::Add(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    // Opening a known path again moves it to the top; cleaning first makes `a/../b` and `b` one
    // entry.
    paths_.removeAll(clean);
    paths_.prepend(clean);
    while (paths_.size() > kKept) paths_.removeLast();
    settings_.setValue(kKey, paths_);
    Rebuild();
}

void RecentFiles::Rebuild() {
    clear();
    for (const QString& path : paths_) {
        QAction* entry = addAction(QDir::toNativeSeparators(path));
        // Captures a copy of the path, as the list may change.
        connect(entry, &QAction::triggered, this, [this, path] { emit Chosen(path); });
    }
    setEnabled(!paths_.isEmpty());
}

}  // namespace tarnwick
