#pragma once
// A window started in a scratch folder, with its error box and save dialog observed.

#include <gtest/gtest.h>

#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/main_window.h"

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
