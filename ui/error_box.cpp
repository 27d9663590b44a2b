#include "ui/error_box.h"

#include <QApplication>
#include <QMessageBox>

namespace tarnwick {

namespace {

ErrorBox& CurrentBox() {
    static ErrorBox box;
    return box;
}

bool boxOpen = false;

}  // namespace

void SetErrorBox(ErrorBox box) { CurrentBox() = std::move(box); }

void ShowErrorBox(const QString& text) {
    boxOpen = true;
    if (CurrentBox())
        CurrentBox()(text);
    else
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
    boxOpen = false;
}

bool ErrorBoxOpen() { return boxOpen; }

void ShowCaughtError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorBox(QString());
    }
}

}  // namespace tarnwick
