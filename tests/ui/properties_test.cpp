// View → Properties: the fields of the file shown, read-only, for a CEL, a stream and a file
// inside a disc image.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QRegularExpression>

#include "disc/opera_builder.h"
#include "formats/cel_writer.h"
#include "stream/cinepak_frames.h"
#include "stream/stream_builder.h"
#include "ui/properties_panel.h"
#include "window_fixture.h"

namespace tarnwick::testing {
namespace {

// Writes small made-up files, opens them in the window and compares the properties panel's text
// with the headings and values expected. Shown() looks the panel up and reads its text afresh at
// each call, so a check sees the file selected by then. The panel has text only once its action
// has opened it, and a test may open it before or after choosing the file. CodedCel() serves both
// as a loose file and as an entry in a disc image.
class PropertiesTest : public WindowTest {
protected:
    QString Shown() const { return Find<PropertiesPanel>("propertiesPanel")->Text(); }
    // A 4 x 2 coded 4-bit cel, packed: black, then red, green and blue in its palette.
    static std::vector<uint8_t> CodedCel() {
        // RedLow keeps red in the lowest byte, so 0x000000F8 is red and 0x00F80000 blue. Both rows
        // of four pixels hold the same four colours.
        Picture picture = Picture::Allocate(4, 2, PixelOrder::RedLow).value();
        const uint32_t colours[] = {0x00000000, 0x000000F8, 0x0000F800, 0x00F80000};
        for (int i = 0; i < 8; ++i) picture.pixels()[i] = colours[i % 4];
        return EncodeCel(picture, CelForm{4, false, true, false, true}).value();
    }
};

TEST_F(PropertiesTest, ACelsControlBlockPaletteAndChunks) {
    dir_.Write("coded.cel", CodedCel());
    StartWindow();
    Select("coded.cel");
    EXPECT_TRUE(Shown().isEmpty());  // read only while the panel is open
    Action("propertiesAction")->trigger();
    const QStringList lines = Shown().split('\n');
    // An assertion, not an expectation: the checks below index into the list, which must hold
    // those lines.
    ASSERT_GT(lines.size(), 40) << Shown().toStdString();
    EXPECT_EQ(lines[0], "Control block");
    EXPECT_TRUE(lines[1].startsWith("  Flags     0x")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(" PACKED")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("CCBPRE")) << lines[1].toStdString();
    EXPECT_TRUE(Shown().contains("depth code 3 (4 bits per pixel), coded")) << Shown().toStdString();
    EXPECT_TRUE(Shown().contains("  Size      4 x 2")) << Shown().toStdString();
    // The palette as stored: 3DO colours, red in bits 10-14.
    EXPECT_TRUE(Shown().contains("\nPalette\n   0  0x0000  r  0 g  0 b  0\n")) << Shown().toStdString();
    // The picture's red 0xF8 keeps its top five bits, 31, and 31 << 10 is 0x7C00.
    EXPECT_TRUE(Shown().contains("0x7C00  r 31 g  0 b  0")) << Shown().toStdString();
    EXPECT_TRUE(Shown().contains("\nChunks\n  CCB   at 0  size ")) << Shown().toStdString();
    EXPECT_TRUE(Shown().contains("\n  PLUT  at ")) << Shown().toStdString();
    EXPECT_TRUE(Shown().contains("\n  PDAT  at ")) << Shown().toStdString();

    Find<QPushButton>("propertiesCopyButton")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), Shown());
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(PropertiesTest, AStreamsChunkKindsAndCounts) {
    Bytes film = FilmHeader(16, 8, 3);
    // Three greys, 0x00, 0x20 and 0x40, one frame chunk each, behind the single header chunk.
    for (int k = 0; k < 3; ++k) film = Join({film, FilmFrame(GreyFrame(16, 8, static_cast<uint8_t>(0x20 * k)), 1)});
    dir_.Write("movie", film);
    StartWindow();
    // Opened before any file is selected, so the text has to follow the selection made next.
    Action("propertiesAction")->trigger();
    Select("movie");
    // Empty parts are dropped so that a closing line break does not count as a fourth line.
    const QStringList lines = Shown().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << Shown().toStdString();
    EXPECT_EQ(lines[0], "Stream chunks");
    EXPECT_TRUE(lines[1].startsWith("  FILM FHDR  1 chunks, ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("  FILM FRME  3 chunks, ")) << lines[2].toStdString();
}

TEST_F(PropertiesTest, AnEntryInsideADiscImageWithItsBlocksAndAvatars) {
    dir_.Write("Game.iso", BuildOperaImage({OperaNode::Folder("Art", {OperaNode::File("LOGO.CEL", CodedCel())})}).bytes);
    StartWindow();
    Action("propertiesAction")->trigger();
    window_->openPath(QString::fromStdString(Path("Game.iso")) + ":/Art/LOGO.CEL");
    const QStringList lines = Shown().split('\n');
    ASSERT_GT(lines.size(), 8) << Shown().toStdString();
    EXPECT_EQ(lines[0], "Disc entry");
    EXPECT_EQ(lines[1], "  Path      /Art/LOGO.CEL");
    // The cel is encoded again only for its length. One block is expected, which holds while the
    // cel is no longer than 2048 bytes.
    EXPECT_TRUE(Shown().contains(QString("  Size      %1 bytes in 1 blocks of 2048").arg(CodedCel().size())))
        << Shown().toStdString();
    EXPECT_TRUE(Shown().contains(QRegularExpression("\n  Avatars   [0-9]+\n"))) << Shown().toStdString();
    // The leading line break proves that the cel's own fields follow the disc entry instead of
    // replacing it.
    EXPECT_TRUE(Shown().contains("\nControl block\n")) << Shown().toStdString();
    EXPECT_TRUE(errors_.isEmpty());
}

}  // namespace
}  // namespace tarnwick::testing
