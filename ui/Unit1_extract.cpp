// Extracting the selected archive's entries.

#include "ui/Unit1.h"

#include <stdexcept>

#include "archive/big_extract.h"
#include "ui/directory_list_box.h"
#include "ui/file_list_box.h"

namespace tarnwick {

void TForm1::Button4Click(QObject*) {
    // With no file selected (the folder list was refreshed), there is nothing to extract.
    const std::string path = FileListBox1->FileName().toStdString();
    if (!archive_ || path.empty()) return;
    const ExtractReport report = ExtractBig(path, *archive_);
    // The new folder shows in the folder list.
    DirectoryListBox1->Update();
    if (report.error) throw std::runtime_error(report.error->Message());
}

}  // namespace tarnwick
