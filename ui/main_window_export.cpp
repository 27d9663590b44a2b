// Saving shown pictures as BMP files, and the shown picture as PNG.

#include "ui/main_window.h"

#include <QApplication>
#include <QPushButton>
#include <exception>
#include <stdexcept>

#include "core/png.h"
#include "ui/disc_drive.h"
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

QString WhatWasThrown(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

}  // namespace

void MainWindow::onSave() {
    const QString fileName = fileList->FileName();
    if (fileName.isEmpty() || !pictureShown_) return;
    const Picture& shown = *shownPicture();
    Bitmap& picture = picturePanel->Picture();
    picture.SetSize(shown.width(), shown.height());
    const QString target = disc_->OutputPath(fileName, QStringLiteral(".bmp"));
    picture.SaveToFile(target.toStdString());
    logView->AppendLine(QStringLiteral("Cel saved as BMP."));
    sayWhereWritten(fileName, target);
}

// The picture or frame shown, its undrawn pixels transparent, as <file>.png beside it.
void MainWindow::onExportPng() {
    const QString fileName = fileList->FileName();
    if (fileName.isEmpty() || !pictureShown_) return;
    const QString target = disc_->OutputPath(fileName, QStringLiteral(".png"));
    const std::string path = target.toStdString();
    if (const Status written = WritePng(path, *shownPicture()); !written)
        throw std::runtime_error("Cannot create file \"" + path + "\". " + written.error().cause);
    logView->AppendLine(QStringLiteral("Picture exported as PNG."));
    sayWhereWritten(fileName, target);
}

void MainWindow::onConvertFolder() {
    const BusyCursor busy;
    int written = 0, skipped = 0;
    QStringList refused;
    for (int i = 0; i < fileList->count(); ++i) {
        const QString name = fileList->ItemName(i);
        const QString path = JoinPath(fileList->Directory(), name);
        if (!showResourceFile(path)) {
            ++skipped;
            continue;
        }
        // A file that cannot be written is told in the summary; the others are still converted.
        try {
            picturePanel->Picture().SaveToFile(disc_->OutputPath(path, QStringLiteral(".bmp")).toStdString());
        } catch (...) {
            refused << WhatWasThrown(std::current_exception());
            continue;
        }
        ++written;
        logView->AppendLine(name + QStringLiteral(" - Cel saved as BMP."));
    }
    logView->AppendLine(ConvertSummary(written, skipped, refused));
    const QString folder = JoinPath(fileList->Directory(), QString());
    if (written > 0) sayWhereWritten(folder, disc_->OutputPath(folder, QString()));
    // The panel, the status line and Save go back to the selected file.
    showSelectedFile();
}

void MainWindow::sayWhereWritten(const QString& source, const QString& written) {
    if (disc_->Holds(source)) logView->AppendLine(tr("Written beside the image: %1").arg(written));
}

QString MainWindow::ConvertSummary(int written, int skipped, const QStringList& refused) {
    QString line = tr("Convert Current Dir: %n written", nullptr, written) + tr(", %n not a picture", nullptr, skipped);
    if (!refused.isEmpty()) line += tr(", %n not written: ", nullptr, static_cast<int>(refused.size())) + refused.join(QStringLiteral("; "));
    return line;
}

}  // namespace tarnwick
