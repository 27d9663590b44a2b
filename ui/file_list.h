#pragma once
// The file list: the regular, non-hidden files of one folder, bare names, one selectable.

#include <QListWidget>

namespace tarnwick {

class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(const QString& folder, QWidget* parent);

    QString Directory() const { return directory_; }
    // Moves the list to `folder`; the next Update() reads it.
    void SetDirectory(const QString& folder) { directory_ = folder; }
    // Re-reads the folder: it becomes the working directory, nothing is selected, and
    // Changed() follows.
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

    QString directory_;
    int reportedRow_ = -1;
};

}  // namespace tarnwick
