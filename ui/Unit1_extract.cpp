// Extracting the selected archive's entries.

#include "ui/Unit1.h"

#include <stdexcept>

#include "archive/big_extract.h"
#include "ui/directory_list_box.h"
#include "ui/file_list_box.h"

namespace tarnwick {

void TForm1::Button4Click(QObject*) {
    const ExtractReport report = ExtractBig(FileListBox1->FileName().toStdString(), hackstr);
    // The new folder shows in the folder list.
    DirectoryListBox1->Update();
    if (report.failedEntries.empty()) return;
    std::string names;
    for (const std::string& name : report.failedEntries) names += (names.empty() ? "" : ", ") + name;
    throw std::runtime_error("These entries could not be written into \"" + report.folder + "\": " + names);
}

}  // namespace tarnwick
