// The window's tests run inside one application object on the off-screen platform.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ui/application.h"

// Qt's font and platform libraries keep memory until exit, which the leak checker of a
// sanitizer build would report; the other checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings go to a folder of the run's own, never the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    tarnwick::Application app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TarnwickTests"));
    QCoreApplication::setApplicationName(QStringLiteral("TarnwickTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
