#pragma once
// Browsing: the drive selector, the folder list and the file list, the disc image open as a
// drive, and the places opened by name (command line, File → Open…, Open Recent, a drop).

#include <QObject>
#include <QString>
#include <QStringList>

class QListWidget;
class QMenu;
class QSettings;
class QWidget;

namespace tarnwick {

class DiscDrive;
class DriveSelector;
class FileList;
class FolderList;
class RecentFiles;
struct WindowLayout;

class FileBrowser : public QObject {
    Q_OBJECT
public:
    // Starts at the working folder; the lists stand in `area`, Open Recent is kept in `settings`.
    FileBrowser(DiscDrive& disc, QSettings& settings, QWidget* area, QWidget* window);

    // The selected file's full path, or "" with nothing selected.
    QString FileName() const;
    // The listed folder.
    QString Directory() const;
    // The names listed, in order.
    QStringList ListedNames() const;
    // Opens the folder of `path` and selects the file, or just the folder; a disc image, or
    // a place in one (IMAGE:/path), opens as a drive. Applied once the first listing is done.
    void Open(const QString& path);
    // As Open, without Open Recent, once the window has listed its first folder.
    void Select(const QString& path);
    // Lists the folder as the window first shows, then applies any Open asked before.
    void ListFirstTime();
    bool Listed() const { return listed_; }
    // Reads the folders again (a new one beside the selected file shows).
    void UpdateFolders();

    QMenu* RecentMenu() const;
    FileList& Files() const { return *files_; }
    void Place(const WindowLayout& layout);
    // The lists in the window's tab order.
    QList<QWidget*> TabOrder() const;

signals:
    // Another file (or none) is selected, or the folder was read again.
    void FileChanged();

private:
    // When `path` names a disc image, or a place in one: opens the image as the drive and
    // gives the folder to list and the file to select there ("" for none).
    bool placeInImage(const QString& path, QString& folder, QString& file);
    void onDriveChanged();
    void onFolderChanged();
    // Enter or a double click in the file list: a disc image opens as a drive.
    void onFileActivated();

    DiscDrive& disc_;
    DriveSelector* drives_;
    FolderList* folders_;
    FileList* files_;
    RecentFiles* recent_;
    bool listed_ = false;
    QString pendingPath_;
};

}  // namespace tarnwick
