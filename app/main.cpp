// The program entry: one window, run until it is closed.

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/heap.h"
#include "disc/image_file.h"
#include "ui/application.h"
#include "ui/command_line.h"
#include "ui/error_box.h"
#include "ui/main_window.h"

namespace {

// The program name is left out. With argc 0 both ends of the range are argv itself, which gives an
// empty list.
std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they need no display.
    const tarnwick::CommandLine line = tarnwick::ParseCommandLine(Arguments(argc, argv));
    switch (line.action) {
        case tarnwick::CommandLine::Action::Help: std::fputs(tarnwick::UsageText().c_str(), stdout); return 0;
        case tarnwick::CommandLine::Action::Version: std::fputs(tarnwick::VersionText().c_str(), stdout); return 0;
        case tarnwick::CommandLine::Action::Fail:
            std::fprintf(stderr, "tarnwick: %s\n%s", line.message.c_str(), tarnwick::UsageText().c_str());
            // A bad command line ends with 2 and a missing display with 1, so a script can tell
            // them apart.
            return 2;
        case tarnwick::CommandLine::Action::Run: break;
    }
    // This has to come before the Application is built, because Qt ends the process itself when it
    // finds no display to connect to.
    if (!tarnwick::DisplayNamed(line)) {
        std::fputs("tarnwick: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
        return 1;
    }
    tarnwick::KeepFreedMemory();
    tarnwick::Application app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    const std::optional<tarnwick::ImageLocation> inImage = tarnwick::ParseImageLocation(line.path);
    // For a place inside an image only the image can be looked up on the disk. The message is just
    // a notice: the path still goes to the window below.
    if (!line.path.empty() && !QFileInfo::exists(QString::fromStdString(inImage ? inImage->image : line.path)))
        std::fprintf(stderr, "tarnwick: '%s' does not exist\n", line.path.c_str());
    // Qt keeps only pointers to installed translators, so both live in main, outside the try
    // block, and outlast the window.
    QTranslator qtTexts, ownTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    // Qt asks the translator installed last first, so these texts win over those of qtbase.
    if (ownTexts.load(QLocale(), QStringLiteral("tarnwick"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&ownTexts);
    try {
        auto window = std::make_unique<tarnwick::MainWindow>();
        if (!line.path.empty()) window->openPath(QString::fromStdString(line.path));
        window->show();
        app.exec();
    } catch (...) {
        tarnwick::ShowCaughtError(std::current_exception());
    }
    return 0;
}
