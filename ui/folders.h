#pragma once
// Folder helpers shared by the folder list and the file list.

#include <QDir>
#include <QString>
#include <QStringList>

namespace tarnwick {

// Throws std::runtime_error when `folder` cannot be listed (gone, or not readable).
void CheckFolderReadable(const QString& folder);

// `folder` and `name` joined by one '/' (none added after a folder that ends with one).
QString JoinPath(const QString& folder, const QString& name);

// Sorted case-insensitively, names that differ only in case in byte order.
void SortNames(QStringList& names);

// The names `filters` selects in `folder`, hidden ones left out, sorted case-insensitively.
QStringList SortedNames(const QString& folder, QDir::Filters filters);

}  // namespace tarnwick
