// Saving shown pictures as BMP files, and the shown picture as PNG.

#include "ui/main_window.h"

#include <QApplication>
#include <stdexcept>

#include "core/png.h"

#include "ui/file_list.h"
#include "ui/folders.h"
#include "ui/log_view.h"
#include "ui/picture_panel.h"

namespace tarnwick {

namespace {

// The busy cursor, shown until the scope ends whichever way it ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

void MainWindow::onSave() {
    const QString fileName = fileList->FileName();
    if (fileName.isEmpty() || !pictureShown_) return;
    const Picture& shown = *shownPicture();
    Bitmap& picture = picturePanel->Picture();
    picture.SetSize(shown.width(), shown.height());
    picture.SaveToFile((fileName + ".bmp").toStdString());
    logView->AppendLine(QStringLiteral("Cel saved as BMP."));
}

// The picture or frame shown, its undrawn pixels transparent, as <file>.png beside it.
void MainWindow::onExportPng() {
    const QString fileName = fileList->FileName();
    if (fileName.isEmpty() || !pictureShown_) return;
    const std::string path = (fileName + ".png").toStdString();
    if (const Status written = WritePng(path, *shownPicture()); !written)
        throw std::runtime_error("Cannot create file \"" + path + "\". " + written.error().cause);
    logView->AppendLine(QStringLiteral("Picture exported as PNG."));
}

void MainWindow::onConvertFolder() {
    const BusyCursor busy;
    for (int i = 0; i < fileList->count(); ++i) {
        const QString name = fileList->ItemName(i);
        const QString path = JoinPath(fileList->Directory(), name);
        if (showResourceFile(path) != 0) continue;
        picturePanel->Picture().SaveToFile((path + ".bmp").toStdString());
        logView->AppendLine(name + QStringLiteral(" - Cel saved as BMP."));
    }
}

}  // namespace tarnwick
