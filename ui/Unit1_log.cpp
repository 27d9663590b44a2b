// The log panel's commands.

#include "ui/Unit1.h"

#include "ui/log_memo.h"
#include "ui/log_texts.h"
#include "ui/save_file_dialog.h"

namespace tarnwick {

void TForm1::SaveLog1Click(QObject*) {
    // When the dialog returns false, nothing is written.
    if (!SaveDialog1->Execute()) return;
    Memo1->SaveToFile(SaveDialog1->FileName());
}

void TForm1::Memo1DblClick(QObject*) { Memo1->clear(); }

void TForm1::Help1Click(QObject*) {
    Memo1->clear();
    Memo1->AppendLines(HelpLines());
}

// Replaces the log's text; the caption prefix is passed on so that the text and the window title
// agree.
void TForm1::About2Click(QObject*) {
    Memo1->clear();
    Memo1->AppendLines(AboutLines(captionText));
}

}  // namespace tarnwick
