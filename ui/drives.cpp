/*
 * Lists the mounted volumes as drives, "/" first and each root once, and matches a path to the
 * deepest of a given set of roots.
 */
#include "ui/drives.h"

#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

namespace tarnwick {

namespace {

bool IsPseudo(const QStorageInfo& volume) {
    static const QSet<QByteArray> kPseudoTypes = {
        "proc",  "sysfs",      "devtmpfs",  "devpts",  "cgroup",   "cgroup2", "mqueue",
        "debugfs", "tracefs",  "securityfs", "pstore", "bpf",      "autofs",  "hugetlbfs",
        "configfs", "fusectl", "binfmt_misc", "nsfs",  "efivarfs", "rpc_pipefs", "ramfs",
        "squashfs", "fuse.portal", "fuse.gvfsd-fuse"};
    const QString root = volume.rootPath();
    // The slash added before the prefix test lets "/dev/shm" match "/dev" while "/devices" does
    // not.
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/boot/efi", "/snap"})
        if (root == system || root.startsWith(QString(system) + '/')) return true;
    return kPseudoTypes.contains(volume.fileSystemType());
}

}  // namespace

std::vector<Drive> MountedDrives() {
    // The system root is put in by hand and marked as seen, so the loop skips it and it never has
    // to pass the filters.
    std::vector<Drive> drives{{"/", QStorageInfo::root().name()}};
    QSet<QString> seen{"/"};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // Single files mounted into place (as containers do) are not drives.
        if (!volume.isValid() || !volume.isReady() || seen.contains(root) || IsPseudo(volume) ||
            !QFileInfo(root).isDir())
            continue;
        seen.insert(root);
        drives.push_back({root, volume.name()});
    }
    return drives;
}

// "/" is the fallback for a path under no root. With "/mnt/a" among the roots, "/mnt/a/x" gives
// "/mnt/a" but "/mnt/ab" gives "/", because the prefix tested ends in a slash.
QString DriveOf(const QString& path, const QStringList& roots) {
    QString best = "/";
    for (const QString& root : roots) {
        const bool holds = path == root || path.startsWith(root.endsWith('/') ? root : root + '/');
        if (holds && root.size() > best.size()) best = root;
    }
    return best;
}

}  // namespace tarnwick
