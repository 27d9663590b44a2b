// Converting one picture file, read without the command line.

#include "service/picture_convert.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/cel_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::TempDir;

// Runs ConvertPictureFile on a good picture, a text file and a missing file, and checks which of
// the three outcomes comes back. The writer made here saves nothing: it counts its calls and
// returns a chosen status, so the running count shows which conversions got as far as writing. It
// holds the counter by reference, so the counter must outlive it.
PictureWriter Counting(int& calls, Status answer = {}) {
    return {".pic", [&calls, answer](const std::string&, const Picture& picture) {
                ++calls;
                EXPECT_FALSE(picture.empty());
                return answer;
            },
            {}};
}

TEST(ServiceConvert, TellsConvertedNotRecognisedAndFailedApart) {
    TempDir dir;
    const std::string imag = dir.Write("SKY.IMG", testing::GreenWhiteImag());
    const std::string junk = dir.Write("notes.txt", {'h', 'i'});
    InputIdentities inputs;
    inputs.Add(imag);
    inputs.Add(junk);
    int calls = 0;

    ConvertOutcome outcome = ConvertPictureFile(imag, imag, Counting(calls), inputs);
    EXPECT_EQ(outcome.kind, ConvertOutcome::Kind::Converted);
    // The extension is added to the whole base name and replaces nothing: SKY.IMG gives
    // SKY.IMG.pic.
    EXPECT_EQ(outcome.output, imag + ".pic");
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(calls, 1);

    outcome = ConvertPictureFile(junk, junk, Counting(calls), inputs);
    EXPECT_EQ(outcome.kind, ConvertOutcome::Kind::NotRecognised);

    outcome = ConvertPictureFile((dir.path() / "gone.cel").string(), "gone", Counting(calls), inputs);
    EXPECT_EQ(outcome.kind, ConvertOutcome::Kind::Failed);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, ErrorCode::CannotOpen);

    // Named like an input: refused before the folder is prepared or anything written.
    int prepared = 0;
    // Taking the four characters of .txt off notes.txt and giving the writer that extension makes
    // the output land on the other input, not on the file being converted.
    const std::string base = junk.substr(0, junk.size() - 4);
    PictureWriter writer = Counting(calls);
    writer.extension = ".txt";
    outcome = ConvertPictureFile(imag, base, writer, inputs, [&](const std::string&) {
        ++prepared;
        return Status{};
    });
    EXPECT_EQ(outcome.kind, ConvertOutcome::Kind::Failed);
    EXPECT_EQ(outcome.error->code, ErrorCode::Refused);
    EXPECT_EQ(prepared, 0);

    outcome = ConvertPictureFile(imag, imag, Counting(calls, MakeError(ErrorCode::WriteFailed, "full")), inputs);
    EXPECT_EQ(outcome.kind, ConvertOutcome::Kind::Failed);
    EXPECT_EQ(outcome.error->code, ErrorCode::WriteFailed);
    // The first conversion and the failed write reached the writer; the unrecognised, missing and
    // refused ones did not.
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tarnwick
