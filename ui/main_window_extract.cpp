// Extracting the selected archive's entries.

#include "ui/main_window.h"

#include <QLocale>
#include <stdexcept>

#include "service/extract_run.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/log_view.h"

namespace tarnwick {

void MainWindow::onExtract() {
    const QString path = fileList->FileName();
    if (!archive_ || path.isEmpty()) return;
    const ArchiveOutcome outcome = ExtractArchive(path.toStdString(), *archive_);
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
