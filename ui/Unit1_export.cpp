// Saving shown pictures as BMP files.

#include "ui/Unit1.h"

#include <QApplication>

#include "core/picdata.h"
#include "ui/file_list_box.h"
#include "ui/folders.h"
#include "ui/log_memo.h"
#include "ui/picture_panel.h"

namespace tarnwick {

namespace {

// The busy cursor, shown until the scope ends whichever way it ends.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore; a copy of
    // this object would restore twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// The extension is added to the full name, so a.x is saved as a.x.bmp.
void TForm1::Save1Click(QObject*) {
    const QString fileName = FileListBox1->FileName();
    if (fileName.isEmpty() || !pictureShown_) return;
    Bitmap& picture = Image1->Picture();
    picture.SetSize(picdata.width, picdata.height);
    picture.SaveToFile((fileName + ".bmp").toStdString());
    Memo1->AppendLine(QStringLiteral("Cel saved as BMP."));
}

// Each listed file goes through ShowResourceFile, so the panel and picdata change with every file
// that loads. Files that do not load are passed over without a log line, and an exception ends the
// loop with the cursor restored.
void TForm1::ConvertCurrentDir1Click(QObject*) {
    const BusyCursor busy;
    for (int i = 0; i < FileListBox1->count(); ++i) {
        const QString name = FileListBox1->ItemName(i);
        const QString path = JoinPath(FileListBox1->Directory(), name);
        if (ShowResourceFile(path) != 0) continue;
        Image1->Picture().SaveToFile((path + ".bmp").toStdString());
        Memo1->AppendLine(name + QStringLiteral(" - Cel saved as BMP."));
    }
}

}  // namespace tarnwick
