// Extracting the selected archive's entries.

#include "ui/main_window.h"

#include <QLocale>
#include <stdexcept>

#include "archive/file_name.h"
#include "service/extract_run.h"
#include "ui/disc_drive.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/log_view.h"

namespace tarnwick {

void MainWindow::onExtract() {
    const QString path = fileList->FileName();
    if (!archive_ || path.isEmpty()) return;
    // An archive inside an image is read in place; its folder goes where the window's other
    // outputs of that file go.
    ArchiveToExtract archive;
    Result<std::shared_ptr<ByteSource>> source = disc_->OpenSource(path);
    if (source) {
        archive.path = (*source)->Name();
        archive.source = std::move(source).value();
    } else {
        archive.path = path.toStdString();
        archive.openError = std::move(source).error();
    }
    const std::string base = disc_->OutputPath(path, QString()).toStdString();
    archive.name = ExtractFileName(base);
    archive.folder = ExtractFolderPath(base);
    archive.inputFiles = disc_->FilesBehind(path);
    const ArchiveOutcome outcome = ExtractArchives({archive}).archives.front();
    if (outcome.report)
        logView->AppendLine(tr("Extracted %n files, %1, into %2", nullptr, outcome.report->filesWritten)
                                .arg(QLocale().formattedDataSize(outcome.report->bytesWritten, 1,
                                                                 QLocale::DataSizeTraditionalFormat),
                                     QString::fromStdString(outcome.report->folder)));
    // The new folder shows in the folder list; the archive stays selected.
    folderList->Update();
    selectPath(path);
    if (outcome.error) throw std::runtime_error(outcome.error->Message());
}

}  // namespace tarnwick
