#pragma once
// The application object: an error thrown out of any event's handling is shown in the
// standard error box instead of ending the program. It owns how that box is shown.

#include <QApplication>

#include "ui/error_box.h"

namespace tarnwick {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Replaces the message box (tests observe it); empty for the message box.
    ErrorBox errorBox;
    // While a box is open, so that timer ticks can wait for it to close.
    bool errorBoxOpen = false;
};

}  // namespace tarnwick
