// The window's own platform pieces: bitmap, code page, file controls.

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "service/picture_writer.h"
#include "support/temp_dir.h"
#include "ui/bitmap.h"
#include "ui/cp1251.h"
#include "ui/drives.h"
#include "ui/disc_drive.h"
#include "ui/file_list.h"
#include "ui/folder_list.h"
#include "ui/folders.h"

namespace tarnwick {
namespace {

using testing::TempDir;

// Flattens the pixels row by row from the top, so one comparison covers a whole bitmap. With no
// rows the loop never asks for a scan line, and the result is empty.
std::vector<uint32_t> Words(const Bitmap& bitmap) {
    std::vector<uint32_t> words;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        words.insert(words.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
    return words;
}

TEST(Bitmap, ResizeKeepsSharedPixelsAndClearsNewOnes) {
    Bitmap bitmap;
    bitmap.SetSize(2, 2);
    bitmap.Fill(0xFF123456);
    // Wider and lower at once: only the first two pixels of the top row belong to both sizes. The
    // third column is new and must read 0, not the fill colour.
    bitmap.SetSize(3, 1);
    EXPECT_EQ(Words(bitmap), (std::vector<uint32_t>{0xFF123456, 0xFF123456, 0}));
    // One negative side empties the whole bitmap, so the height reads 0 although 5 was asked for.
    bitmap.SetSize(-1, 5);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
}

TEST(Bitmap, RowAccessOutsideTheBitmapIsRefused) {
    Bitmap bitmap;
    // Before any size is set, even row 0 is out of range.
    EXPECT_THROW(bitmap.ScanLine(0), std::out_of_range);
    bitmap.SetSize(4, 2);
    EXPECT_NO_THROW(bitmap.ScanLine(1));
    EXPECT_THROW(bitmap.ScanLine(2), std::out_of_range);
    EXPECT_THROW(bitmap.ScanLine(-1), std::out_of_range);
}

TEST(Bitmap, DrawingIsClippedToTheTarget) {
    Bitmap source, target;
    source.SetSize(2, 2);
    source.ScanLine(0)[0] = 1, source.ScanLine(0)[1] = 2, source.ScanLine(1)[0] = 3, source.ScanLine(1)[1] = 4;
    target.SetSize(3, 2);
    // With its corner at (2, 1) only the source's first pixel falls inside the 3 x 2 target, at
    // word 1 * 3 + 2 = 5.
    source.Draw(target, 2, 1);
    EXPECT_EQ(Words(target), (std::vector<uint32_t>{0, 0, 0, 0, 0, 1}));
    // Here only the source's last pixel, 4, lands, at word 0. The 1 from the draw before must
    // survive, since drawing touches just the overlap.
    source.Draw(target, -1, -1);
    EXPECT_EQ(Words(target), (std::vector<uint32_t>{4, 0, 0, 0, 0, 1}));
    source.Draw(target, 5, 0);  // wholly outside
    Bitmap empty;
    source.Draw(empty, 0, 0);
    EXPECT_EQ(Words(target), (std::vector<uint32_t>{4, 0, 0, 0, 0, 1}));
}

TEST(Bitmap, SavesAsTheStandardFileAndRefusesAPathThatCannotBeCreated) {
    TempDir dir;
    Bitmap bitmap;
    EXPECT_FALSE(bitmap.ToPicture());
    bitmap.SetSize(1, 2);
    bitmap.ScanLine(0)[0] = 0xAA112233;  // top row
    bitmap.ScanLine(1)[0] = 0x00445566;
    const auto path = dir.path() / "out.bmp";
    const Result<Picture> picture = bitmap.ToPicture();
    ASSERT_TRUE(picture);
    ASSERT_TRUE(BmpPictureWriter().write(path.string(), *picture));
    const std::vector<uint8_t> bytes = testing::ReadAll(path);
    // The file and info headers take 14 + 40 bytes; two rows of one four-byte pixel follow, which
    // need no padding.
    ASSERT_EQ(bytes.size(), 54u + 8u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Bottom row first, blue green red and the fourth byte as held.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.end()),
              (std::vector<uint8_t>{0x66, 0x55, 0x44, 0x00, 0x33, 0x22, 0x11, 0xAA}));
    // The writer reports failure through its result when the parent folder is absent, and does not
    // create that folder.
    EXPECT_FALSE(BmpPictureWriter().write((dir.path() / "missing" / "out.bmp").string(), *picture));
}

TEST(Windows1251, MapsCyrillicAndSymbolsAndMarksTheRest) {
    // Each text ends at its first null, because fromUtf16 is given no length. A null inside a text
    // therefore needs its own check after the loop.
    const struct {
        const char16_t* text;
        QByteArray bytes;
    } cases[] = {
        {u"Help :)\r\n", "Help :)\r\n"},
        {u"Версия", "\xC2\xE5\xF0\xF1\xE8\xFF"},
        {u"АЯаяЁё", "\xC0\xDF\xE0\xFF\xA8\xB8"},
        {u"Ђ€№ЎџЇ", "\x80\x88\xB9\xA1\x9F\xAF"},
        {u"\u00A0\u00BB\u2122", "\xA0\xBB\x99"},
        {u"é中\U0001F600ß", "????"},  // a surrogate pair is one character
        {u"\xD800x", "?x"},           // a lone surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeWindows1251(QString::fromUtf16(c.text)), c.bytes) << QString::fromUtf16(c.text).toStdString();
    // QStringLiteral takes its length from the literal, so the null in the middle reaches the
    // encoder and must come out as a byte of its own.
    EXPECT_EQ(EncodeWindows1251(QStringLiteral("a\0b")).size(), 3);
}

TEST(Folders, JoinAddsOneSeparator) {
    EXPECT_EQ(JoinPath("/", "LOGO.CEL"), "/LOGO.CEL");
    EXPECT_EQ(JoinPath("/data/ART", "TITLE.CEL"), "/data/ART/TITLE.CEL");
}

// The longest root that matches whole path parts wins: "/mnt/data2/x" must not go to "/mnt/data",
// and "/mnt/database" only shares letters with it, so it falls back to "/".
TEST(Drives, RootComesFirstAndEveryPathHasADrive) {
    const std::vector<Drive> drives = MountedDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front().root, "/");
    const QStringList roots{"/", "/mnt/data", "/mnt/data2"};
    EXPECT_EQ(DriveOf("/mnt/data2/x", roots), "/mnt/data2");
    EXPECT_EQ(DriveOf("/mnt/data", roots), "/mnt/data");
    EXPECT_EQ(DriveOf("/mnt/database", roots), "/");
    EXPECT_EQ(DriveOf("/home", roots), "/");
}

// Gives each test a folder whose names differ in case, lack an extension or start with a dot, so
// that sorting and filtering both show. The working directory belongs to the whole process, so it
// is saved first and put back in TearDown, which runs before dir_ is destroyed.
class FileControls : public ::testing::Test {
protected:
    void SetUp() override {
        startFolder_ = std::filesystem::current_path();
        for (const char* name : {"b.cel", "A.cel", "a.IMG", "C", ".hidden"}) dir_.Write(name, {1});
        std::filesystem::create_directory(dir_.path() / "sub");
        std::filesystem::create_directory(dir_.path() / "Art");
        std::filesystem::create_directory(dir_.path() / ".cache");
        folder_ = QString::fromStdString(dir_.path().string());
    }
    void TearDown() override { std::filesystem::current_path(startFolder_); }

    TempDir dir_;
    QString folder_;
    std::filesystem::path startFolder_;
};

TEST_F(FileControls, FileListReadsSortsAndReportsChanges) {
    const DiscDrive noImage;
    FileList list(folder_, noImage, nullptr);
    // Attached after construction, so the counts below cover only what the test itself sets off.
    QSignalSpy changes(&list, &FileList::Changed);
    list.Update();
    EXPECT_EQ(changes.count(), 1);
    QStringList names;
    for (int i = 0; i < list.count(); ++i) names << list.ItemName(i);
    // Case is ignored in the order: by character code "C" would come before "a.IMG". The dot file
    // and the folders are left out.
    EXPECT_EQ(names, (QStringList{"A.cel", "a.IMG", "b.cel", "C"}));
    // With no row selected the name is empty, not the bare folder path.
    EXPECT_EQ(list.FileName(), "");

    list.setCurrentRow(2);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(list.FileName(), folder_ + "/b.cel");
    list.setCurrentRow(2);  // the same row again
    EXPECT_EQ(changes.count(), 2);

    list.Update();  // a re-read always reports, with nothing selected
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(list.FileName(), "");
    list.setCurrentRow(2);  // the row last reported was none, so this is a change
    EXPECT_EQ(changes.count(), 4);

    list.SetDirectory(folder_ + "/gone");
    // Setting a folder that does not exist passes quietly; it is the read in Update that throws.
    EXPECT_THROW(list.Update(), std::runtime_error);
}

TEST_F(FileControls, FolderListShowsTheChainAndTheSubfolders) {
    const QString sub = folder_ + "/sub";
    const DiscDrive noImage;
    // "sub" has no folders inside, so the chain from the root down to it fills the list and the
    // current row is the last one.
    FolderList folders(sub, QStringList{"/"}, noImage, nullptr);
    QStringList paths;
    for (int i = 0; i < folders.count(); ++i) paths << folders.item(i)->data(Qt::UserRole).toString();
    ASSERT_GE(paths.size(), 2);
    EXPECT_EQ(paths.front(), "/");
    EXPECT_EQ(paths.back(), sub);
    EXPECT_EQ(folders.currentRow(), paths.size() - 1);

    QSignalSpy changes(&folders, &FolderList::Changed);
    folders.SetDirectory(folder_);
    EXPECT_EQ(changes.count(), 1);
    paths.clear();
    // Rows above the current one are the folder's ancestors, which depend on where the temporary
    // folder lies, so the comparison starts at the folder itself. Its subfolders follow in order,
    // without ".cache".
    for (int i = folders.currentRow(); i < folders.count(); ++i)
        paths << folders.item(i)->data(Qt::UserRole).toString();
    EXPECT_EQ(paths, (QStringList{folder_, folder_ + "/Art", folder_ + "/sub"}));

    // Enter opens the current item once the event that asked for it is over.
    folders.setCurrentRow(folders.count() - 1);
    QTest::keyClick(&folders, Qt::Key_Return);
    // The key press only queues the opening, so without this the folder would still be the old one
    // when checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(folders.Directory(), folder_ + "/sub");
    EXPECT_EQ(changes.count(), 2);
    folders.SetDirectory(folder_);
    // Going back to folder_ may report too; clearing makes the next counts start from zero.
    changes.clear();

    folders.SetDrive("/");  // back to the folder last shown on that drive
    EXPECT_EQ(folders.Directory(), folder_);
    // The remembered folder is the one already open, so nothing is reported. Update, by contrast,
    // reports even when the folder stays the same.
    EXPECT_EQ(changes.count(), 0);
    folders.Update();
    EXPECT_EQ(changes.count(), 1);
}

}  // namespace
}  // namespace tarnwick
