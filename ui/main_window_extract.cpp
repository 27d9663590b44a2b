// Extracting the selected archive's entries.

#include "ui/main_window.h"

#include <stdexcept>

#include "archive/big_extract.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"

namespace tarnwick {

void MainWindow::onExtract() {
    const ExtractReport report = ExtractBig(fileList->FileName().toStdString(), hackstr);
    // The new folder shows in the folder list.
    folderList->Update();
    if (report.failedEntries.empty()) return;
    std::string names;
    for (const std::string& name : report.failedEntries) names += (names.empty() ? "" : ", ") + name;
    throw std::runtime_error("These entries could not be written into \"" + report.folder + "\": " + names);
}

}  // namespace tarnwick
