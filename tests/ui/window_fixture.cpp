#include "window_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>

#include "archive/big_builder.h"
#include "ui/background_job.h"
#include "ui/error_box.h"

namespace tarnwick::testing {

void WindowTest::SetUp() {
    startFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    SetErrorBox([this](const QString& text) { errors_ << text; });
    // Each test starts from the settings of a first run, except that films play at the
    // specified pace unless a test asks for real speed.
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("playback/realSpeed"), false);
}

void WindowTest::TearDown() {
    window_.reset();
    SetErrorBox({});
    std::filesystem::current_path(startFolder_);
}

void WindowTest::StartWindow() {
    window_ = std::make_unique<MainWindow>();
    window_->show();
}

void WindowTest::Select(const QString& name) {
    const QList<QListWidgetItem*> found = Files()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    Files()->setCurrentItem(found.front());
}

std::vector<uint32_t> WindowTest::PanelWords() {
    Bitmap& picture = Panel()->Picture();
    std::vector<uint32_t> words;
    for (int32_t y = 0; y < picture.Height(); ++y)
        words.insert(words.end(), picture.ScanLine(y), picture.ScanLine(y) + picture.Width());
    return words;
}

void WindowTest::WaitForJobs() {
    const BackgroundJob& jobs = *Find<BackgroundJob>("backgroundJob");
    QDeadlineTimer patience(std::chrono::seconds(30));
    while (jobs.Running() && !patience.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(jobs.Running()) << "background work still running";
}

QStringList WindowTest::ListedFiles() {
    QStringList names;
    for (int i = 0; i < Files()->count(); ++i) names << Files()->ItemName(i);
    return names;
}

std::vector<uint8_t> TinyImag() {
    std::vector<uint8_t> out{'I', 'M', 'A', 'G'};
    PutBE32(out, 16);
    PutBE32(out, 2);  // width
    PutBE32(out, 2);  // height
    out.insert(out.end(), {'P', 'D', 'A', 'T'});
    PutBE32(out, 16);
    // One band of two words: each holds the pixel of row 0, then the one of row 1.
    PutBE32(out, 0x7C00001Fu);  // red above blue
    PutBE32(out, 0x03E00000u);  // green above black
    return out;
}

}  // namespace tarnwick::testing
