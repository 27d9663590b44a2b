#pragma once
// Folder helpers shared by the folder list and the file list. A name on disk may hold bytes
// that are not UTF-8: the window shows each name of a local path escaped as EscapeName
// writes it (a backslash as \\), and turns the shown path back into its bytes to open it.

#include <QDir>
#include <QString>
#include <QStringList>
#include <string>

namespace tarnwick {

// Throws std::runtime_error when `folder` cannot be listed (gone, or not readable).
void CheckFolderReadable(const QString& folder);

// `folder` and `name` joined by one '/' (none added after a folder that ends with one).
QString JoinPath(const QString& folder, const QString& name);

// Sorted case-insensitively, names that differ only in case in byte order.
void SortNames(QStringList& names);

// The regular files (`QDir::Files`) or folders (`QDir::Dirs`) of `folder`, links followed,
// hidden ones left out, each name shown escaped, sorted case-insensitively.
QStringList SortedNames(const QString& folder, QDir::Filters filters);

// The bytes of the local path the window shows as `shown`: each name's escapes turned back.
std::string LocalPath(const QString& shown);

// How the window shows the local path `bytes`: each name escaped.
QString ShownLocalPath(const std::string& bytes);

}  // namespace tarnwick
