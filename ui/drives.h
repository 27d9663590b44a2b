#pragma once
// The "drives" of the window: the mounted file systems that hold user data.

#include <QString>
#include <QStringList>
#include <vector>

namespace tarnwick {

struct Drive {
    QString root;  // the mount point, "/" first
    QString label;
};

std::vector<Drive> MountedDrives();

// The root among `roots` that holds `path`: the longest one that is a prefix of it.
QString DriveOf(const QString& path, const QStringList& roots);

}  // namespace tarnwick
