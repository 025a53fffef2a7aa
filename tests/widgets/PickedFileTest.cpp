/*
 * Checks how a picked file is read, refused and reported. Read either fills the bytes or leaves
 * them empty with a failure that names the file, and Refuse turns a file already read into the
 * same failed state. Line then makes one line of text from such a problem's message and reason.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "widgets/PickedFile.h"

namespace korvel {
namespace {

using Kind = PickProblem::Kind;

TEST(PickedFile, ReadsWholeOrSaysWhichFileAndWhy) {
    test::TempDir dir;
    test::WriteBytes(dir / "sound.wav", {'R', 'I', 'F', 'F'});
    // A pipe exists and its mode lets the owner read it, so only its type can be the ground for
    // refusal. Nothing writes to it, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    const std::string missing = (dir / "gone.wav").string();
    const std::string pipe = (dir / "pipe.wav").string();

    const PickedFile read = PickedFile::Read((dir / "sound.wav").string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read.bytes, (std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}));

    const struct {
        std::string path;
        std::string reason;
    } cases[] = {{missing, "No such file or directory"}, {pipe, "not a regular file"}};
    for (const auto& c : cases) {
        const PickedFile file = PickedFile::Read(c.path);
        ASSERT_FALSE(file) << c.path;
        EXPECT_EQ(file.status.failure().kind, Kind::Unreadable);
        EXPECT_EQ(file.status.failure().message, "The file " + c.path + " could not be read.");
        // The system's own error text is the reason for the missing file; the pipe gets a reason
        // in the program's words.
        EXPECT_EQ(file.status.failure().reason, c.reason);
        EXPECT_TRUE(file.bytes.empty());
    }
}

TEST(PickedFile, ARefusedFileDropsItsBytes) {
    // The empty status means success, so the file counts as read until Refuse is called.
    PickedFile file{"/m/a.gif", {1, 2, 3}, {}};
    // The words given follow "The file" and the path, so they must start with a verb and bring
    // their own full stop.
    file.Refuse("is not an animation or picture that can be shown.");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.status.failure().kind, Kind::Refused);
    EXPECT_EQ(file.status.failure().message,
              "The file /m/a.gif is not an animation or picture that can be shown.");
    EXPECT_EQ(file.status.failure().reason, "");
    EXPECT_TRUE(file.bytes.empty());
}

// A reason replaces the sentence's full stop with a colon and ends the line without one; an empty
// reason leaves the sentence as it is.
TEST(PickedFile, TheToolsLineJoinsTheSentenceAndItsReason) {
    const struct {
        PickProblem problem;
        std::string line;
    } cases[] = {
        {{Kind::Unreadable, "The file a.wav could not be read.", "not a regular file"},
         "The file a.wav could not be read: not a regular file"},
        {{Kind::Refused, "The file a.gif is not an animation or picture that can be shown.", ""},
         "The file a.gif is not an animation or picture that can be shown."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.problem.Line(), c.line);
    }
}

} // namespace
} // namespace korvel
