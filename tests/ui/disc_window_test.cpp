// A disc image opened as a drive in the window: its folders and files listed, its files
// shown as from a folder, and what the window writes put beside the image.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <utility>
#include <set>

#include "archive/big_builder.h"
#include "disc/entry_name.h"
#include "disc/opera_builder.h"
#include "formats/cel_builder.h"
#include "ui/disc_drive.h"
#include "ui/drive_selector.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/log_view.h"
#include "ui/thumbnail_model.h"
#include "ui/thumbnail_picture.h"
#include "ui/thumbnail_view.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

std::filesystem::path SharedDisc(const std::string& name) {
    return std::filesystem::path(TARNWICK_SAMPLES_DIR).parent_path() / "disc" / name;
}

// The names directly in `folder` ("" for the root) by the peer tool's listing of the sample
// disc, folders or files.
QStringList ListedByPeerTool(const std::string& folder, bool folders) {
    std::ifstream list(SharedDisc("Sampler.list"));
    std::string line;
    std::getline(list, line);  // the heading
    QStringList names;
    while (std::getline(list, line)) {
        // Flags, size, "0x" and the identifier, the type in four columns, then the path.
        const std::size_t id = line.find(" 0x");
        if (id == std::string::npos || line.size() < id + 17) continue;
        const std::string path = line.substr(id + 17);
        const bool isFolder = line[0] == 'd';
        const std::size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        if (parent != folder || isFolder != folders) continue;
        names << QString::fromStdString(path.substr(slash == std::string::npos ? 0 : slash + 1));
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

std::string Joined(const QStringList& names) { return names.join(" | ").toStdString(); }

class DiscWindowTest : public WindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!std::filesystem::exists(SharedDisc("Sampler.list"))) GTEST_SKIP() << "no sample disc";
    }
    // The sample disc in the form `name`, copied into the scratch folder, so that what the
    // window writes beside it lands there.
    QString CopyDisc(const std::string& name) {
        for (const char* part : {".iso", ".bin", ".cue", ".chd"}) {
            const std::filesystem::path from = SharedDisc("Sampler" + std::string(part));
            if (std::filesystem::path(name).stem() == "Sampler" &&
                (name.ends_with(part) || (name.ends_with(".cue") && std::string(part) == ".bin")))
                std::filesystem::copy_file(from, dir_.path() / from.filename());
        }
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
        return QString::fromStdString(Path(name));
    }
    QStringList ListedFolders() {
        QStringList names;
        // The chain from the root down comes first; the subfolders follow at one depth more.
        const QString indent(Folders()->currentItem()->text().indexOf(QRegularExpression("\\S")) + 2, ' ');
        for (int i = Folders()->currentRow() + 1; i < Folders()->count(); ++i)
            names << Folders()->item(i)->text().mid(indent.size());
        return names;
    }
};

TEST_P(DiscWindowTest, ListsTheImageAsADriveWithItsFoldersAndFiles) {
    const QString image = CopyDisc(GetParam());
    window_ = std::make_unique<MainWindow>();
    window_->openPath(image);  // as the command line does, before the window shows
    window_->show();
    EXPECT_EQ(Find<DriveSelector>("driveSelector")->currentText(), QFileInfo(image).fileName() + "  [SAMPLER]");
    EXPECT_EQ(Folders()->Directory(), image + ":");
    EXPECT_EQ(Joined(ListedFolders()), Joined(ListedByPeerTool("", true)));
    // The raw forms hold a CD audio track after the data track.
    const QStringList tracks = QString(GetParam()).endsWith(".iso") ? QStringList() : QStringList{"Track 02"};
    EXPECT_EQ(Joined(ListedFiles()), Joined(ListedByPeerTool("", false) + tracks));

    Folders()->SetDirectory(image + ":/Samples/Pictures");
    EXPECT_EQ(Joined(ListedFiles()), Joined(ListedByPeerTool("Samples/Pictures", false)));
    Select("Sky.img");
    EXPECT_TRUE(StatusText().startsWith("/Samples/Pictures/Sky.img")) << StatusText().toStdString();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// Among the files a disc image is told by its volume, not refused as no resource.
TEST_P(DiscWindowTest, AnImageAmongTheFilesIsToldByItsVolume) {
    const QString image = CopyDisc(GetParam());
    StartWindow();
    Select(QFileInfo(image).fileName());
    EXPECT_EQ(StatusText(), "3DO disc image · SAMPLER · Enter opens it");
    EXPECT_TRUE(Panel()->Picture().Empty());
    // Its thumbnail is a disc, and a double click on it opens it.
    Action("thumbnailsAction")->trigger();
    auto* grid = Find<ThumbnailView>("thumbnailView");
    const QModelIndex cell = grid->model()->index(Files()->currentRow(), 0);
    QTRY_COMPARE(static_cast<ThumbnailState>(cell.data(ThumbnailModel::StateRole).toInt()), ThumbnailState::Disc);
    EXPECT_EQ(cell.data(ThumbnailModel::KindRole).toString(), "3DO disc image · SAMPLER");
    emit grid->doubleClicked(cell);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(Folders()->Directory(), image + ":");
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_P(DiscWindowTest, ThumbnailsOfFilesInsideAreThoseOfTheSamplesOnDisk) {
    const QString image = CopyDisc(GetParam());
    if (SamplePath("Sky.img").empty()) GTEST_SKIP() << "no samples";
    StartWindow();
    Action("thumbnailsAction")->trigger();
    const QAbstractItemModel& cells = *Find<ThumbnailView>("thumbnailView")->model();
    // The sample folders of the disc hold the samples, each a picture, a film or a sound.
    for (const char* folder : {"Samples/Pictures", "Samples/Animations", "Samples/Films", "Samples/Sound"}) {
        window_->openPath(image + ":/" + folder);
        ASSERT_EQ(Joined(ListedFiles()), Joined(ListedByPeerTool(folder, false)));
        for (int row = 0; row < cells.rowCount(); ++row) {
            const QModelIndex cell = cells.index(row, 0);
            const std::string name = cell.data().toString().toStdString();
            SCOPED_TRACE(name);
            const auto state = [&] { return static_cast<ThumbnailState>(cell.data(ThumbnailModel::StateRole).toInt()); };
            QTRY_VERIFY_WITH_TIMEOUT(state() != ThumbnailState::Pending, 20000);
            const Thumbnail onDisk = DecodeThumbnail(OpenFileSource(SamplePath(name)), kThumbnailBox);
            EXPECT_TRUE(onDisk.state == ThumbnailState::Picture || onDisk.state == ThumbnailState::Sound);
            EXPECT_EQ(state(), onDisk.state) << cell.data(Qt::ToolTipRole).toString().toStdString();
            EXPECT_EQ(cell.data(ThumbnailModel::KindRole).toString().toStdString(), onDisk.kind.toStdString());
            EXPECT_TRUE(cell.data(ThumbnailModel::ImageRole).value<QImage>() == onDisk.image);
        }
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_P(DiscWindowTest, AFilmInsidePlaysAsTheSameFilmOnDisk) {
    const QString image = CopyDisc(GetParam());
    const std::string sample = SamplePath("NuPlayer.stream");
    if (sample.empty()) GTEST_SKIP() << "no samples";
    StartWindow();
    Check("noDelayCheck")->setChecked(true);
    // The frames a run shows, as the window draws them, from the same film on disk and inside.
    const auto play = [&](const QString& path) {
        window_->openPath(path);
        EXPECT_NE(PlaybackPart().Stream(), nullptr);
        std::vector<std::vector<uint32_t>> frames;
        Click("playButton");
        for (int tick = 0; tick < 12; ++tick) {
            Tick();
            const Bitmap& played = PlaybackPart().OffscreenBitmap();
            std::vector<uint32_t>& words = frames.emplace_back();
            for (int32_t y = 0; y < played.Height(); ++y)
                words.insert(words.end(), played.ScanLine(y), played.ScanLine(y) + played.Width());
        }
        Click("stopButton");
        frames.push_back(PanelWords());
        return frames;
    };
    const auto onDisk = play(QString::fromStdString(sample));
    const auto inside = play(image + ":/Samples/Films/NuPlayer.stream");
    EXPECT_EQ(StatusText().section(' ', 0, 0), "/Samples/Films/NuPlayer.stream");
    ASSERT_EQ(inside.size(), onDisk.size());
    for (std::size_t k = 0; k < inside.size(); ++k) EXPECT_TRUE(inside[k] == onDisk[k]) << "frame " << k;
    // The run moved on: not every frame is the first.
    EXPECT_NE(inside.front(), inside.back());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, DiscWindowTest, ::testing::Values("Sampler.iso", "Sampler.cue", "Sampler.chd"));

// A place that is not there is told, as the command line gives it before the window shows
// and as File → Open gives it; a place inside an image is kept in Open Recent as given.
TEST_F(WindowTest, APlaceThatIsNotThereIsToldAndPlacesInAnImageAreRecent) {
    dir_.Write("Game.iso", BuildOperaImage({OperaNode::File("LOGO", TinyImag())}).bytes);
    const QString image = QString::fromStdString(Path("Game.iso"));
    const QString gone = QString::fromStdString(Path("gone.cel"));
    window_ = std::make_unique<MainWindow>();
    window_->openPath(gone);
    window_->show();
    EXPECT_EQ(errors_, QStringList{"\"" + gone + "\" does not exist."});

    errors_.clear();
    for (const QString& place : {image + ":/nope", image + ":/LOGO"}) {
        window_->openDialog = [&] { return place; };
        Action("openAction")->trigger();
    }
    EXPECT_EQ(errors_, QStringList{"\"" + image + ":/nope\" is not in the image."});
    EXPECT_EQ(Files()->FileName(), image + ":/LOGO");
    QStringList recent;
    for (QAction* action : Menu("recentMenu")->actions()) recent << action->text();
    EXPECT_EQ(recent.front(), image + ":/LOGO");
}

TEST_F(WindowTest, AnArchiveInsideAnImageShowsAndExtractsBesideTheImage) {
    const std::vector<uint8_t> first = Pattern(3000, 1), second = Pattern(17, 2);
    dir_.Write("Game.iso",
               BuildOperaImage({OperaNode::Folder("Data", {OperaNode::File("GAME.BIG", BigArchive({first, second})),
                                                           OperaNode::File("notes", std::vector<uint8_t>(40, 'x'))})})
                   .bytes);
    StartWindow();
    window_->openPath(QString::fromStdString(Path("Game.iso")) + ":/Data/GAME.BIG");
    ASSERT_TRUE(Find<QPushButton>("extractButton")->isEnabled());
    EXPECT_EQ(StatusText(), "/Data/GAME.BIG · BIG archive · 2 members · 3.0 kB");
    Find<QPushButton>("extractButton")->click();
    WaitForJobs();
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
    const auto folder = dir_.path() / "Game.iso.files" / "Data" / "ext_GAME.BIG";
    EXPECT_EQ(ReadAll(folder / "GAME.BIG.bigh").size(), 2u * 12 + 16);
    EXPECT_EQ(ReadAll(folder / "0.big"), first);
    EXPECT_EQ(ReadAll(folder / "1.big"), second);
    EXPECT_TRUE(Log()->Text().contains("Extracted 3 files, 3.0 kB, into " + QString::fromStdString(folder.string())))
        << Log()->Text().toStdString();
    // The archive stays selected; another file of the image is no archive.
    EXPECT_EQ(Files()->FileName(), QString::fromStdString(Path("Game.iso")) + ":/Data/GAME.BIG");
    Select("notes");
    EXPECT_FALSE(Find<QPushButton>("extractButton")->isEnabled());

    // Its thumbnail tells the kind, read inside the image.
    Action("thumbnailsAction")->trigger();
    const QModelIndex cell = Find<ThumbnailView>("thumbnailView")->model()->index(0, 0);
    QTRY_COMPARE(static_cast<ThumbnailState>(cell.data(ThumbnailModel::StateRole).toInt()), ThumbnailState::Archive);
    EXPECT_EQ(cell.data(ThumbnailModel::KindRole).toString(), "BIG archive · 2 members");
}

// A folder link planted under the image's output folder leads nothing outside it: Save,
// Export as PNG and Extract are refused as the command line refuses them.
TEST_F(WindowTest, ALinkPlantedUnderTheImagesOutputFolderIsRefused) {
    dir_.Write("Game.iso", BuildOperaImage({OperaNode::Folder("ART", {OperaNode::File("x.cel", RedBlueCel()),
                                                                       OperaNode::File("A.BIG", BigArchive({Pattern(9, 1)}))})})
                               .bytes);
    const std::filesystem::path elsewhere = dir_.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(dir_.path() / "Game.iso.files");
    std::filesystem::create_directory_symlink(elsewhere, dir_.path() / "Game.iso.files" / "ART");
    StartWindow();
    const QString image = QString::fromStdString(Path("Game.iso"));
    const auto refused = [&](const QString& file, const std::function<void()>& command) {
        SCOPED_TRACE(file.toStdString());
        window_->openPath(image + ":/ART/" + file);
        errors_.clear();
        command();
        ASSERT_EQ(errors_.size(), 1);
        EXPECT_TRUE(errors_.front().contains("something else stands there")) << errors_.front().toStdString();
    };
    refused("x.cel", [&] { Action("saveAction")->trigger(); });
    refused("x.cel", [&] { Action("exportPngAction")->trigger(); });
    refused("A.BIG", [&] { Find<QPushButton>("extractButton")->click(); });
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_FALSE(Log()->Text().contains("Written beside the image")) << Log()->Text().toStdString();
}

using DiscWindowOpenTest = DiscWindowTest;

TEST_F(DiscWindowOpenTest, EnterOnAnImageOpensItAndLeavingItClosesIt) {
    const QString image = CopyDisc("Sampler.chd");
    StartWindow();
    Select("Sampler.chd");
    QTest::keyClick(Files(), Qt::Key_Return);
    EXPECT_EQ(window_->Disc().Root(), image + ":");
    EXPECT_EQ(Joined(ListedFolders()), Joined(ListedByPeerTool("", true)));

    // Back on the drive of the scratch folder, the image is closed; chosen again, it opens again.
    const int imageEntry = Find<DriveSelector>("driveSelector")->currentIndex();
    Find<DriveSelector>("driveSelector")->setCurrentIndex(0);
    window_->openPath(QString::fromStdString(dir_.path().string()));
    EXPECT_TRUE(window_->Disc().Root().isEmpty());
    Find<DriveSelector>("driveSelector")->setCurrentIndex(imageEntry);
    EXPECT_EQ(window_->Disc().Root(), image + ":");
    EXPECT_EQ(Folders()->Directory(), image + ":");
}

TEST_F(DiscWindowOpenTest, OpenDiscImageAndAPlaceInsideOne) {
    const QString image = CopyDisc("Sampler.iso");
    StartWindow();
    window_->openDialog = [&] { return image + ":/Samples/Sound/Zap.aiff"; };
    Action("openDiscAction")->trigger();
    EXPECT_EQ(Folders()->Directory(), image + ":/Samples/Sound");
    EXPECT_EQ(Files()->FileName(), image + ":/Samples/Sound/Zap.aiff");

    // An image that does not read is refused, and the window stays where it was.
    std::ofstream(Path("broken.iso")) << "no disc here";
    window_->openDialog = [&] { return QString::fromStdString(Path("broken.iso")); };
    Action("openAction")->trigger();
    EXPECT_EQ(errors_.size(), 1);
    EXPECT_EQ(Folders()->Directory(), image + ":/Samples/Sound");
}

TEST_F(DiscWindowOpenTest, FilesInsideShowAsTheSameSamplesOnDiskAndSaveBesideTheImage) {
    const QString image = CopyDisc("Sampler.iso");
    const std::filesystem::path samples(TARNWICK_SAMPLES_DIR);
    const std::filesystem::path direct = dir_.path() / "direct";
    std::filesystem::create_directory(direct);
    for (const char* name : {"Cockpit.cel", "Zap.aiff"}) std::filesystem::copy_file(samples / name, direct / name);
    StartWindow();
    for (const auto& [folder, name] : {std::pair{"Samples/Pictures", "Cockpit.cel"}, {"Samples/Sound", "Zap.aiff"}}) {
        SCOPED_TRACE(name);
        Folders()->SetDirectory(QString::fromStdString(direct.string()));
        Select(name);
        const std::vector<uint32_t> shown = PanelWords();
        ASSERT_FALSE(shown.empty());
        Action("saveAction")->trigger();

        window_->openPath(image + ":/" + folder + "/" + name);
        EXPECT_EQ(PanelWords(), shown);
        Action("saveAction")->trigger();
        const std::filesystem::path saved =
            dir_.path() / "Sampler.iso.files" / folder / (std::string(name) + ".bmp");
        ASSERT_TRUE(std::filesystem::exists(saved));
        EXPECT_EQ(ReadAll(saved), ReadAll(direct / (std::string(name) + ".bmp")));
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// Names a path cannot hold as they are, Shift-JIS bytes and twin folders: each listed name
// opens the entry it was listed for.
TEST(DiscDriveNames, EveryNameListedOpensItsOwnEntry) {
    const std::vector<std::string> names = {"a/b", "..", "", "esc\033[31mRED", "\x82\xa0\x82\xa2", "back\\slash"};
    std::vector<OperaNode> tree;
    for (std::size_t i = 0; i < names.size(); ++i)
        tree.push_back(OperaNode::File(names[i], std::vector<uint8_t>(i + 1, static_cast<uint8_t>(i))));
    tree.push_back(OperaNode::Folder("Art", {OperaNode::File("one", {1})}));
    tree.push_back(OperaNode::Folder("Art", {OperaNode::File("two", {2})}));
    TempDir dir;
    const std::string image = dir.Write("names.iso", BuildOperaImage(tree).bytes);
    DiscDrive drive;
    const QString root = drive.Open(QString::fromStdString(image));
    EXPECT_EQ(drive.SortedNames(root, QDir::Dirs), (QStringList{"Art", "Art~2"}));
    EXPECT_EQ(drive.SortedNames(root + "/Art~2", QDir::Files), QStringList{"two"});
    const QStringList files = drive.SortedNames(root, QDir::Files);
    ASSERT_EQ(files.size(), static_cast<qsizetype>(names.size()));
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        Result<std::shared_ptr<ByteSource>> source = drive.OpenSource(root + "/" + name);
        ASSERT_TRUE(source.ok()) << source.error().Message();
        // Each file's size tells which it is.
        const std::size_t index = static_cast<std::size_t>((*source)->Size()) - 1;
        ASSERT_LT(index, names.size());
        EXPECT_EQ(name.toStdString(), ShownEntryName(names[index]));
    }
}

}  // namespace
}  // namespace tarnwick::testing
