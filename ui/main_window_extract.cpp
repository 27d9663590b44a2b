// Extracting the selected archive's entries.

#include "ui/main_window.h"

#include <stdexcept>

#include "service/extract_run.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"

namespace tarnwick {

void MainWindow::onExtract() {
    // With no file selected (the folder list was refreshed), there is nothing to extract.
    const std::string path = fileList->FileName().toStdString();
    if (!archive_ || path.empty()) return;
    const ArchiveOutcome outcome = ExtractArchive(path, *archive_);
    // The new folder shows in the folder list.
    folderList->Update();
    if (outcome.error) throw std::runtime_error(outcome.error->Message());
}

}  // namespace tarnwick
