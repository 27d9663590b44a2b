/*
 * Wraps Qt's event delivery in a catch-all, as exceptions must not pass through Qt's event loop; a
 * failed delivery returns false.
 */
#include "ui/application.h"

#include "ui/error_box.h"

namespace tarnwick {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCaughtError(std::current_exception());
        return false;
    }
}

}  // namespace tarnwick
