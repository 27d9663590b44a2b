// The program entry: one window, run until it is closed.

#include <memory>

#include "core/heap.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/error_box.h"

int main(int argc, char** argv) {
    tarnwick::KeepFreedMemory();
    tarnwick::Application app(argc, argv);
    try {
        auto form = std::make_unique<tarnwick::TForm1>();
        tarnwick::Form1 = form.get();
        form->show();
        app.exec();
        tarnwick::Form1 = nullptr;
    } catch (...) {
        tarnwick::Form1 = nullptr;
        tarnwick::ShowCaughtError(std::current_exception());
    }
    return 0;
}
