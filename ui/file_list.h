#pragma once
// The file list: the regular, non-hidden files of one folder, bare names, one selectable.
// Files that appear in or vanish from the folder show up without a re-read. The folder may
// be one inside the disc image `drive` has open.

#include <QFileSystemWatcher>
#include <QTimer>
#include <QListWidget>

namespace tarnwick {

class DiscDrive;

class FileList : public QListWidget {
    Q_OBJECT
public:
    FileList(const QString& folder, const DiscDrive& drive, QWidget* parent);

    QString Directory() const { return directory_; }
    // Moves the list to `folder`; the next Update() reads it.
    void SetDirectory(const QString& folder) { directory_ = folder; }
    // Re-reads the folder: nothing is selected, and Changed() follows.
    void Update();
    // The selected file's full path, or "" with nothing selected.
    QString FileName() const;
    QString ItemName(int index) const { return item(index)->text(); }

signals:
    // After every re-read and whenever the selected row differs from the one last reported.
    void Changed();

private:
    int SelectedRow() const;
    void SelectionMoved();
    void Watch();
    // Lists the folder's files anew, keeping the selected name selected; Changed() only
    // when the selected file is gone.
    void Refresh();

    QString directory_;
    const DiscDrive& drive_;
    int reportedRow_ = -1;
    QFileSystemWatcher watcher_;
    // A burst of changes (a conversion writing a file after another) is read once it settles.
    QTimer refreshTimer_;
};

}  // namespace tarnwick
