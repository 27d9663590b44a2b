#pragma once
// The folder list: the chain of folders from the drive's root down to the current
// folder, then the current folder's subfolders. Double click or Enter opens one. The drive
// may be the disc image `disc` has open.

#include <QHash>
#include <QListWidget>
#include <QStringList>

namespace tarnwick {

class DiscDrive;

class FolderList : public QListWidget {
    Q_OBJECT
public:
    // Starts at `folder` on the drive among `driveRoots` that holds it.
    FolderList(const QString& folder, const QStringList& driveRoots, const DiscDrive& disc, QWidget* parent);

    QString Directory() const { return directory_; }
    QString Drive() const { return drive_; }
    // Moves to `folder` and raises Changed().
    void SetDirectory(const QString& folder);
    // Moves to the folder last shown on the drive at `root` (its root at first); no Changed().
    void SetDrive(const QString& root);
    // Rebuilds the list from the disk and raises Changed().
    void Update();

signals:
    void Changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MoveTo(const QString& folder);
    void Rebuild();
    void Open(QListWidgetItem* item);
    QString DriveHolding(const QString& folder) const;

    QString directory_;
    QString drive_;
    QStringList driveRoots_;
    const DiscDrive& disc_;
    QHash<QString, QString> lastFolderOfDrive_;
};

}  // namespace tarnwick
