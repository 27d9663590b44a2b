// The log panel's commands.

#include "ui/main_window.h"

#include "ui/log_texts.h"
#include "ui/log_view.h"
#include "ui/save_file_dialog.h"

namespace tarnwick {

void MainWindow::onSaveLog() {
    if (!saveLogDialog->Execute()) return;
    logView->SaveToFile(saveLogDialog->FileName());
}

void MainWindow::onLogDoubleClicked() { logView->clear(); }

void MainWindow::onHelp() {
    // Clearing first lets the help text replace the log's earlier lines. onAbout() does the same,
    // so what was logged is gone unless onSaveLog() wrote it out before.
    logView->clear();
    logView->AppendLines(HelpLines());
}

void MainWindow::onAbout() {
    logView->clear();
    logView->AppendLines(AboutLines(CaptionText()));
}

}  // namespace tarnwick
