/*
 * Runs the log's commands on a LogView and a save dialog. The window and the menus call these
 * methods, and each works on the view directly, so the log's text lives in the view alone. Help,
 * About and ShowLines() empty the log before they write.
 */
#include "ui/log_panel.h"

#include "ui/log_texts.h"
#include "ui/log_view.h"
#include "ui/main_window.h"
#include "ui/save_file_dialog.h"

namespace tarnwick {

// The view is a child of `area`, the dialog and this object of `window`, so Qt deletes them and no
// destructor is needed.
LogPanel::LogPanel(QWidget* area, QWidget* window)
    : QObject(window), view_(new LogView(area)), saveDialog_(new SaveFileDialog(window)) {
    setObjectName(QStringLiteral("logPanel"));
    view_->setObjectName(QStringLiteral("logView"));
    saveDialog_->setObjectName(QStringLiteral("saveLogDialog"));
    view_->AppendLines(InitialLogLines());
    connect(view_, &LogView::DoubleClicked, view_, &LogView::clear);
}

void LogPanel::AppendLine(const QString& line) { view_->AppendLine(line); }

void LogPanel::Save() {
    // A cancelled dialog leaves without writing a file.
    if (!saveDialog_->Execute()) return;
    view_->SaveToFile(saveDialog_->FileName());
}

void LogPanel::ShowHelp() {
    view_->clear();
    view_->AppendLines(HelpLines());
}

void LogPanel::ShowAbout() {
    view_->clear();
    view_->AppendLines(AboutLines(CaptionText()));
}

void LogPanel::ShowLines(const QStringList& lines) {
    view_->clear();
    view_->AppendLines(lines);
}

void LogPanel::CopySelection() { view_->copy(); }

void LogPanel::Place(QRect place) { view_->setGeometry(place); }

QRect LogPanel::Place() const { return view_->geometry(); }

QWidget* LogPanel::FocusWidget() const { return view_; }

}  // namespace tarnwick
