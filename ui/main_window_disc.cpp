// Disc images opened as drives: named on the command line or in File → Open Disc Image…,
// or chosen in the file list with Enter or a double click.

#include <QFileDialog>
#include <QFileInfo>

#include "disc/image_file.h"
#include "ui/disc_drive.h"
#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/main_window.h"

namespace tarnwick {

// Resolves a path that names a disc image, or a place inside one, to the folder to list and the
// file to select, opening the image as a drive on the way. A path that names no existing image
// gives false and leaves both results untouched. The menu command and activation in the list hand
// their paths to openPath.
bool MainWindow::placeInImage(const QString& path, QString& folder, QString& file) {
    const std::optional<ImageLocation> place = ParseImageLocation(path.toStdString());
    const QString image = place ? QString::fromStdString(place->image) : path;
    if (!DiscDrive::IsImageName(image) || !QFileInfo(image).isFile()) return false;
    const QString root = disc_->Open(image);
    driveSelector->AddImage(QFileInfo(image).absoluteFilePath(), root, disc_->Label());
    folder = root;
    file.clear();
    if (!place) return true;
    const QString inner = QString::fromStdString(place->inner);
    // An inner path of "/" means the root itself, so nothing is appended and no trailing slash is
    // left.
    const QString target = root + (inner == QStringLiteral("/") ? QString() : inner);
    if (disc_->IsFolder(target)) {
        folder = target;
    } else {
        // Anything that is not a folder is split at its last slash: root + "/A/B" gives folder
        // root + "/A" and file "B".
        folder = target.left(target.lastIndexOf('/'));
        file = target.mid(target.lastIndexOf('/') + 1);
    }
    return true;
}

void MainWindow::onOpenDiscImage() {
    const QString path = openDialog ? openDialog()
                                    : QFileDialog::getOpenFileName(this, tr("Open Disc Image"), fileList->Directory(),
                                                                   tr("Disc images (*.iso *.bin *.cue *.chd)"));
    if (!path.isEmpty()) openPath(path);
}

void MainWindow::onFileActivated() {
    const QString path = fileList->FileName();
    if (DiscDrive::IsImageName(path) && !disc_->Holds(path)) openPath(path);
}

}  // namespace tarnwick
