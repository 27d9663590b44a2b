#pragma once
// The application object: an error thrown out of any event's handling is shown in the
// standard error box instead of ending the program.

#include <QApplication>

namespace tarnwick {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tarnwick
