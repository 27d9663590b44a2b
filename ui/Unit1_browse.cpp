// Browsing drives, folders and files, and showing the selected file's picture.

#include "ui/Unit1.h"

#include <QPushButton>

#include "archive/big_listing.h"
#include "core/display.h"
#include "core/loader.h"
#include "core/picdata.h"
#include "stream/stream_reader.h"
#include "ui/directory_list_box.h"
#include "ui/drive_combo_box.h"
#include "ui/file_list_box.h"
#include "ui/picture_panel.h"

namespace tarnwick {

// The folder list moves to the new drive first, since the file list then takes its folder from
// there.
void TForm1::DriveComboBox1Change(QObject*) {
    DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
    DirectoryListBox1->Update();
    FileListBox1->SetDirectory(DirectoryListBox1->Directory());
    FileListBox1->Update();
}

void TForm1::DirectoryListBox1Change(QObject*) {
    FileListBox1->SetDirectory(DirectoryListBox1->Directory());
    FileListBox1->Update();
}

// The panel is emptied before anything is loaded, so a file that cannot be shown leaves it blank.
void TForm1::FileListBox1Change(QObject*) {
    frameFileCounter = 0;
    const QString fileName = FileListBox1->FileName();
    SetCaption(captionText + fileName);
    Image1->Picture().SetSize(0, 0);
    Image1->update();
    // With no file selected, archive_ and pictureShown_ keep their earlier values, which is why
    // Button4Click and Save1Click check the name themselves.
    if (fileName.isEmpty()) return;
    // Dropped first, so that a file which does not open as an archive leaves none behind and
    // Extract is disabled.
    archive_.reset();
    if (Result<BigListing> listing = BigListing::Open(fileName.toStdString())) archive_ = std::move(*listing);
    Button4->setEnabled(archive_.has_value());
    ShowResourceFile(fileName);
}

int TForm1::ShowResourceFile(const QString& path) {
    pictureShown_ = false;
    if (LoadResourceFile(path.toStdString()) != 0) return 1;
    Bitmap& picture = Image1->Picture();
    picture.SetSize(picdata.width, picdata.height);
    offscreenBitmap.SetSize(picdata.width, picdata.height);
    // Pixels lie row after row without gaps: at a width of 320, row 2 starts at index 640. The
    // cast makes the product in size_t, not in 32 bits.
    for (int32_t y = 0; y < picdata.height; ++y)
        PictureRowToBitmap(&picdata.pixels[static_cast<std::size_t>(y) * picdata.width], picture.ScanLine(y),
                           picdata.width, streamstate.isOpen);
    Image1->update();
    pictureShown_ = true;
    return 0;
}

}  // namespace tarnwick
