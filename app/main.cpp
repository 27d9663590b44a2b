// The program entry: one window, run until it is closed.

#include <memory>

#include "core/heap.h"
#include "ui/application.h"
#include "ui/error_box.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    tarnwick::KeepFreedMemory();
    tarnwick::Application app(argc, argv);
    try {
        auto window = std::make_unique<tarnwick::MainWindow>();
        window->show();
        app.exec();
    } catch (...) {
        tarnwick::ShowCaughtError(std::current_exception());
    }
    return 0;
}
