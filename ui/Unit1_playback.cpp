// Stepping through and playing the frames of an open stream.

#include "ui/Unit1.h"

#include <QCheckBox>

#include "core/picdata.h"
#include "stream/stream_reader.h"
#include "ui/file_list_box.h"
#include "ui/form_canvas.h"
#include "ui/picture_panel.h"

namespace tarnwick {

namespace {

// The current frame into `target`, sized to it first, with the top byte of every word cleared.
void CopyFrame(Bitmap& target) {
    target.SetSize(picdata.width, picdata.height);
    for (int32_t y = 0; y < target.Height(); ++y) {
        const uint32_t* source = &picdata.pixels[static_cast<std::size_t>(y) * picdata.width];
        uint32_t* row = target.ScanLine(y);
        for (int32_t x = 0; x < target.Width(); ++x) row[x] = source[x] & 0x00FFFFFFu;
    }
}

// The counter moves on only once the file is written.
void SaveFrame(const Bitmap& frame, const QString& fileName, const char* marker) {
    frame.SaveToFile((fileName + marker + QString::number(frameFileCounter) + ".bmp").toStdString());
    ++frameFileCounter;
}

}  // namespace

void TForm1::Button1Click(QObject*) {
    if (NextStreamFrame() != 0) return;
    CopyFrame(Image1->Picture());
    Image1->update();
    if (Frame2BMP->isChecked()) SaveFrame(Image1->Picture(), FileListBox1->FileName(), "_fr_");
}

void TForm1::Button2Click(QObject*) { streamstate.isPlaying = true; }

void TForm1::Button3Click(QObject*) { streamstate.isPlaying = false; }

void TForm1::Timer1Timer(QObject*) {
    if (!streamstate.isPlaying || !streamstate.isOpen) {
        Image1->setVisible(true);
        return;
    }
    Image1->setVisible(false);
    if (NoDelay->isChecked())
        streamstate.delay = 0;
    else
        --streamstate.delay;
    if (streamstate.delay > 0) return;
    if (streamstate.framesPlayed == streamstate.frameLimit) {
        streamstate.isPlaying = false;
        streamstate.framesPlayed = 0;
        return;
    }
    ++streamstate.framesPlayed;
    NextStreamFrame();  // at the end of the stream it wraps; the unchanged frame is shown again
    CopyFrame(offscreenBitmap);
    canvas_->DrawFrame(offscreenBitmap, Image1->x(), Image1->y());
    if (!Frame2BMP->isChecked()) return;
    Bitmap& panel = Image1->Picture();
    if (panel.Empty()) panel.SetSize(offscreenBitmap.Width(), offscreenBitmap.Height());
    offscreenBitmap.Draw(panel, 0, 0);
    Image1->update();
    SaveFrame(panel, FileListBox1->FileName(), "fr");
}

}  // namespace tarnwick
