/*
 * Keeps the drive selector, the folder list and the file list on the same place, on disk or inside
 * a disc image. A choice flows downwards: a new drive re-reads folders and files, a new folder
 * re-reads the files. A place given by name goes through Select, which splits it into folder and
 * file, moves the folder list and then picks the file. Before ListFirstTime has run, Open sets its
 * path aside for it. The one DiscDrive is shared with the lists, so an image has to be open before
 * they read from it.
 */
#include "ui/file_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <filesystem>
#include <stdexcept>

#include "disc/image_file.h"
#include "ui/disc_drive.h"
#include "ui/drive_selector.h"
#include "ui/drives.h"
#include "ui/error_box.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/folders.h"
#include "ui/keys_kept.h"
#include "ui/recent_files.h"
#include "ui/window_layout.h"

namespace tarnwick {

FileBrowser::FileBrowser(DiscDrive& disc, QSettings& settings, QWidget* area, QWidget* window)
    : QObject(window), disc_(disc) {
    setObjectName(QStringLiteral("fileBrowser"));
    const QString startFolder = ShownLocalPath(std::filesystem::current_path().native());
    files_ = new FileList(startFolder, disc_, area);
    files_->setObjectName(QStringLiteral("fileList"));
    // Made before the folder list, which takes its roots from it.
    drives_ = new DriveSelector(MountedDrives(), startFolder, area);
    drives_->setObjectName(QStringLiteral("driveSelector"));
    folders_ = new FolderList(startFolder, drives_->Roots(), disc_, area);
    folders_->setObjectName(QStringLiteral("folderList"));
    recent_ = new RecentFiles(settings, window);
    recent_->setObjectName(QStringLiteral("recentMenu"));
    // The folder list keeps Home and End (Up and Down are no shortcuts); the file list keeps
    // them while nothing plays, which the window decides.
    KeepKeys(folders_, {Qt::Key_Home, Qt::Key_End});
    drives_->setToolTip(tr("The drive or disc image browsed"));

    // Wraps a member function so that whatever it throws ends in the error box instead of passing
    // through Qt's event loop. The member pointer is captured by value because the slot outlives
    // this constructor.
    const auto handle = [this](void (FileBrowser::*handler)()) {
        return [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); };
    };
    connect(drives_, &DriveSelector::Changed, this, handle(&FileBrowser::onDriveChanged));
    connect(folders_, &FolderList::Changed, this, handle(&FileBrowser::onFolderChanged));
    connect(files_, &QListWidget::itemActivated, this, handle(&FileBrowser::onFileActivated));
    connect(files_, &FileList::Changed, this, &FileBrowser::FileChanged);
    connect(recent_, &RecentFiles::Chosen, this, [this](const QString& path) { RunHandler([&] { Open(path); }); });
}

QString FileBrowser::FileName() const { return files_->FileName(); }

QString FileBrowser::Directory() const { return files_->Directory(); }

QStringList FileBrowser::ListedNames() const {
    QStringList names;
    for (int i = 0; i < files_->count(); ++i) names << files_->ItemName(i);
    return names;
}

void FileBrowser::Open(const QString& path) {
    // A place in an image is kept as the image's absolute path and the place in it.
    const std::optional<ImageLocation> place = ParseImageLocation(path.toStdString());
    const QString onDisk = place ? QString::fromStdString(place->image) : path;
    // Only a place whose file exists on disk is remembered; a missing one is still passed on, and
    // Select throws for it.
    if (std::filesystem::exists(LocalPath(onDisk)))
        recent_->Add(QFileInfo(onDisk).absoluteFilePath() + (place ? ':' + QString::fromStdString(place->inner) : QString()));
    // The first listing as the window opens would undo the selection, so it waits for that.
    if (!listed_)
        pendingPath_ = path;
    else
        Select(path);
}

void FileBrowser::ListFirstTime() {
    if (listed_) return;
    // Set before the update, whose Changed signal may lead a receiver to call Open: that call then
    // selects at once instead of being set aside.
    listed_ = true;
    files_->Update();
    // The pending path is emptied before Select runs, so a throw leaves nothing behind to be
    // applied later.
    if (!pendingPath_.isEmpty()) Select(std::exchange(pendingPath_, QString()));
}

void FileBrowser::UpdateFolders() { folders_->Update(); }

QMenu* FileBrowser::RecentMenu() const { return recent_; }

void FileBrowser::Place(const WindowLayout& layout) {
    drives_->setGeometry(layout.drives);
    folders_->setGeometry(layout.folders);
    files_->setGeometry(layout.files);
}

QList<QWidget*> FileBrowser::TabOrder() const { return {files_, folders_, drives_}; }

// Throws std::runtime_error when the place does not exist or the file is not among those listed.
// In the second case the folder has already changed.
void FileBrowser::Select(const QString& path) {
    QString folder, file;
    if (!placeInImage(path, folder, file)) {
        // Looked up by its bytes: the path may name a file Qt cannot decode.
        std::error_code error;
        const std::filesystem::path target = std::filesystem::absolute(LocalPath(path), error);
        if (error || !std::filesystem::exists(target, error))
            throw std::runtime_error(tr("\"%1\" does not exist.").arg(path).toStdString());
        const bool isFolder = std::filesystem::is_directory(target, error);
        // A folder is listed itself, a file through its parent: "/a/b.cel" gives folder "/a" and
        // file "b.cel".
        folder = ShownLocalPath((isFolder ? target : target.parent_path()).native());
        file = isFolder ? QString() : ShownLocalPath(target.filename().native());
    }
    // Nothing below fills the file list, so the search by name relies on this change having
    // reached onFolderChanged.
    folders_->SetDirectory(folder);
    {
        // The selector only follows here. Its own signal would run onDriveChanged and read the
        // lists a second time.
        const QSignalBlocker quiet(drives_);
        drives_->setCurrentIndex(drives_->findData(folders_->Drive()));
    }
    if (file.isEmpty()) return;
    const QList<QListWidgetItem*> found = files_->findItems(file, Qt::MatchExactly);
    if (found.isEmpty()) throw std::runtime_error(tr("\"%1\" is not in the image.").arg(path).toStdString());
    files_->setCurrentItem(found.front());
    files_->scrollToItem(found.front());
}

bool FileBrowser::placeInImage(const QString& path, QString& folder, QString& file) {
    const std::optional<ImageLocation> place = ParseImageLocation(path.toStdString());
    const QString image = place ? QString::fromStdString(place->image) : path;
    // Both tests are needed: a folder that merely has an image's name is browsed as a folder.
    // Returning false leaves `folder` and `file` untouched.
    if (!DiscDrive::IsImageName(image) || !std::filesystem::is_regular_file(LocalPath(image))) return false;
    const QString root = disc_.Open(image);
    // The root and the label come from the image just opened, so this cannot move above Open.
    drives_->AddImage(QFileInfo(image).absoluteFilePath(), root, disc_.Label());
    folder = root;
    file.clear();
    if (!place) return true;
    const QString inner = QString::fromStdString(place->inner);
    // The inner path "/" means the root itself and adds nothing, while "/A/B.CEL" is appended to
    // the root as it stands.
    const QString target = root + (inner == QStringLiteral("/") ? QString() : inner);
    if (disc_.IsFolder(target)) {
        folder = target;
    } else {
        // Whatever is not a folder is split at its last slash without checking that it exists;
        // Select finds that out when it looks in the list.
        folder = target.left(target.lastIndexOf('/'));
        file = target.mid(target.lastIndexOf('/') + 1);
    }
    return true;
}

void FileBrowser::onDriveChanged() {
    // An image listed before opens again as it is chosen.
    if (const QString image = drives_->ImagePath(); !image.isEmpty() && disc_.Root() != drives_->Drive())
        disc_.Open(image);
    // The folder list settles on its folder for the drive first, and the file list then takes over
    // that folder. If opening the image above throws, both lists stay as they were.
    folders_->SetDrive(drives_->Drive());
    folders_->Update();
    files_->SetDirectory(folders_->Directory());
    files_->Update();
}

void FileBrowser::onFolderChanged() {
    // An image stays open only while it is shown.
    if (!disc_.Holds(folders_->Directory())) disc_.Close();
    files_->SetDirectory(folders_->Directory());
    files_->Update();
}

void FileBrowser::onFileActivated() {
    const QString path = files_->FileName();
    // Activating any other file does nothing, and neither does an image name found inside the open
    // image.
    if (DiscDrive::IsImageName(path) && !disc_.Holds(path)) Open(path);
}

}  // namespace tarnwick
