#pragma once
// A window started in a scratch folder, with its error box and save dialog observed.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/file_list.h"
#include "ui/file_playback.h"
#include "ui/folder_list.h"
#include "ui/log_view.h"
#include "ui/main_window.h"
#include "ui/picture_panel.h"
#include "window_parts.h"

namespace tarnwick::testing {

class WindowTest : public ::testing::Test {
protected:
    // Files written before the window starts are listed when it is shown.
    void SetUp() override;
    void TearDown() override;

    // Builds and shows the window in the scratch folder.
    void StartWindow();
    // Selects `name` in the file list as a click would.
    void Select(const QString& name);
    // The panel's bitmap as words, rows top-first.
    std::vector<uint32_t> PanelWords();
    QStringList ListedFiles();
    // Runs the event loop until the background work started has ended.
    void WaitForJobs();

    // The window's part, menu or action called `name`; a test that asks for one the window
    // lacks fails.
    template <typename T>
    T* Find(const char* name) const {
        return FindPart<T>(*window_, name);
    }
    QAction* Action(const char* name) const { return Find<QAction>(name); }
    QMenu* Menu(const char* name) const { return Find<QMenu>(name); }
    FileList* Files() const { return Find<FileList>("fileList"); }
    FolderList* Folders() const { return Find<FolderList>("folderList"); }
    PicturePanel* Panel() const { return Find<PicturePanel>("picturePanel"); }
    LogView* Log() const { return Find<LogView>("logView"); }
    void Click(const char* button) const { Find<QPushButton>(button)->click(); }
    QCheckBox* Check(const char* name) const { return Find<QCheckBox>(name); }
    // One tick of the playback timer, as its interval running out gives it.
    void Tick() const { FireTimer(*Find<QTimer>("playbackTimer")); }
    QString StatusText() const { return Find<QLabel>("statusLabel")->text(); }
    // Playback's part: what it plays and how far it has come.
    FilePlayback& PlaybackPart() const { return *Find<FilePlayback>("filePlayback"); }
    std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

    TempDir dir_;
    std::unique_ptr<MainWindow> window_;
    QStringList errors_;

private:
    std::filesystem::path startFolder_;
};

// A 2 by 2 IMAG picture: red, green on top; blue, black below.
std::vector<uint8_t> TinyImag();

}  // namespace tarnwick::testing
