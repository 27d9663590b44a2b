#include "ui/error_box.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/application.h"

namespace tarnwick {

namespace {

// The box belongs to the application object; without one (a test without an application)
// there is no box to raise.
Application* App() { return dynamic_cast<Application*>(QCoreApplication::instance()); }

}  // namespace

void SetErrorBox(ErrorBox box) {
    if (Application* app = App()) app->errorBox = std::move(box);
}

void ShowErrorBox(const QString& text) {
    Application* app = App();
    if (!app) return;
    app->errorBoxOpen = true;
    if (app->errorBox)
        app->errorBox(text);
    else
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
    app->errorBoxOpen = false;
}

bool ErrorBoxOpen() {
    const Application* app = App();
    return app && app->errorBoxOpen;
}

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
