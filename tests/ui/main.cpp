// The window's tests run inside one application object on the off-screen platform.

#include <gtest/gtest.h>

#include "ui/application.h"

// Qt's font and platform libraries keep memory until exit, which the leak checker of a
// sanitizer build would report; the other checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    tarnwick::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
