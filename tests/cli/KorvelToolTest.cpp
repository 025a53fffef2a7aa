/*
 * Exercises the korvel command line tool end to end: each test hands RunTool a list of arguments
 * and checks the exit code, the standard output and the standard error that come back as one
 * ToolRun. Tests that need a gesture package share a fixture, which writes a known sample package
 * into a temporary folder before each test; the others start from fixture files or from bytes
 * written on the spot. The expected texts are mostly compared whole, so a change of wording,
 * spacing or stream in the tool has to be made here too. Exit code 2 stands for a wrong command
 * line and 1 for a file that cannot be used.
 */
#include <sstream>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "cli/KorvelTool.h"
#include "emoticon/EmoticonPackage.h"
#include "gesture/GesturePackageFile.h"
#include "support/StdinFrom.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace korvel {
namespace {

using test::ReadBytes;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

using test::RunTool;
using test::ToolRun;

// Each part has its own length and its own fill byte, so a test that compares sizes or bytes
// notices when two parts are swapped or cut short. The tag line holds the single byte E9 twice and
// a pair of double quotes, which makes character conversion and JSON escaping visible in the
// output.
GesturePackage SamplePackage() {
    GesturePackage package;
    package.button = Bytes(1334, 0x42);
    package.animation = Bytes(15999, 0x47);
    package.sound = Bytes(999, 0x52);
    package.tagLine = "Caf\xE9 \"ol\xE9\"";
    return package;
}

// Gives each test a fresh folder with sample.zrb in it. The sample is built again by SamplePackage
// wherever a test needs the expected bytes, so nothing is shared between tests.
class KorvelToolTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a package
    // that was not written. The identifier is fixed because the inspect tests compare its text;
    // the first two of the eight trailing bytes, 8A and 6B, form the fourth group of that text and
    // the other six the last group.
    void SetUp() override {
        const Guid guid{0x9A1B2C3D, 0x12AB, 0x4E5F, {0x8A, 0x6B, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C}};
        ASSERT_TRUE(WriteGesturePackageFile(m_package, SamplePackage(), guid));
    }
    // Must stay declared before m_package, whose initializer uses it: members are initialized in
    // the order of their declaration.
    TempDir m_dir;
    std::filesystem::path m_package = m_dir / "sample.zrb";
};

// The tag line is stored with the byte E9 but expected as the character U+00E9, so the tool has to
// convert it before printing. Labels are padded to a width of 12 characters, which keeps the
// values in one column.
TEST_F(KorvelToolTest, InspectPrintsIdentifierSizesAndTagLine) {
    const auto run = RunTool({"inspect", m_package});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "identifier: {9A1B2C3D-12AB-4E5F-8A6B-1718191A1B1C}\n"
                       "button:     1334 bytes\n"
                       "animation:  15999 bytes\n"
                       "sound:      999 bytes\n"
                       "tagline:    Caf\u00E9 \"ol\u00E9\"\n");
}

// The object is compared as text, which pins more than its values: the keys stand in alphabetical
// order, there is no space between tokens, the quotes in the tag line are escaped with a
// backslash, and one newline ends the output. The sizes are numbers, not strings.
TEST_F(KorvelToolTest, InspectJsonIsOneObject) {
    const auto run = RunTool({"inspect", "--json", m_package});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(
        run.out,
        "{\"animation\":15999,\"button\":1334,\"identifier\":\"{9A1B2C3D-12AB-4E5F-8A6B-1718191A1B1C}\","
        "\"sound\":999,\"tagline\":\"Caf\u00E9 \\\"ol\u00E9\\\"\"}\n");
}

// Inspect reads lengths, not blocks: a sparse package claiming gigabytes is shown, not loaded,
// while extract, which needs the blocks, refuses one above the limit with the reason.
TEST_F(KorvelToolTest, InspectPassesOverGiantBlocksAndExtractRefusesThem) {
    Bytes bytes = ReadBytes(m_package);
    // Keeps the start of the sample up to the end of the button image: one length byte, 38
    // characters of identifier text, a four-byte button length and 1334 bytes of button, 1377 in
    // all. What follows is replaced by a made-up animation length.
    bytes.resize(1 + 38 + 4 + 1334);
    // Lengths are written with the highest byte first, so C0 00 00 00 reads as 3221225472. These
    // four bytes bring the vector to 1381 bytes, which is the offset where the animation block
    // itself begins.
    bytes.insert(bytes.end(), {0xC0, 0x00, 0x00, 0x00}); // an animation of 3 GiB
    const auto giant = m_dir / "giant.zrb";
    test::WriteBytes(giant, bytes);
    // Extends the file without writing the data: 1381 + 3221225472 + 4 = 3221226857 bytes. The
    // added range reads as zeros, so its last four bytes are a sound length of 0 and the file ends
    // exactly where its lengths say it should.
    ASSERT_EQ(::truncate(giant.c_str(), off_t(bytes.size()) + 0xC0000000 + 4), 0); // and no sound
    const auto inspect = RunTool({"inspect", giant});
    EXPECT_EQ(inspect.code, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("animation:  3221225472 bytes\n"), std::string::npos) << inspect.out;

    // Only the button is asked for, and its bytes are intact, yet the command has to fail because
    // of the animation. The last check of this test makes sure the refusal comes before any output
    // file is created.
    const auto extract = RunTool({"extract", giant, "--button", m_dir / "b.bmp"});
    EXPECT_EQ(extract.code, 1);
    EXPECT_NE(extract.err.find("the animation at offset 1381 is too large"), std::string::npos)
        << extract.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "b.bmp"));
}

// The cut at 100 bytes falls inside the button image. That block starts at 1 + 38 + 4 = 43, so 100
// - 43 = 57 bytes are left of the 1334 it claims, which are the numbers in the expected reason.
// The general message comes first, the file's path and the reason on the next line, and standard
// output stays empty.
TEST_F(KorvelToolTest, InspectOfABrokenPackageGivesTheMessageAndTheReason) {
    auto bytes = ReadBytes(m_package);
    bytes.resize(100);
    const auto broken = m_dir / "broken.zrb";
    test::WriteBytes(broken, bytes);
    const auto run = RunTool({"inspect", broken});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        run.err,
        "Error opening file: Incorrect format, or invalid Gesture.\n" + broken.string() +
            ": the button image at offset 43 claims 1334 bytes, but only 57 bytes are left in the file\n");
}

// Asks for all three parts in one run. The file names have endings of real formats, but the sample
// parts are plain runs of one byte, so the comparison holds only if extract copies them without
// decoding or checking their format.
TEST_F(KorvelToolTest, ExtractWritesTheStoredBytesExactly) {
    const auto run = RunTool({"extract", m_package, "--button", m_dir / "b.bmp", "--animation",
                              m_dir / "a.gif", "--sound", m_dir / "s.wav"});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto package = SamplePackage();
    EXPECT_EQ(ReadBytes(m_dir / "b.bmp"), package.button);
    EXPECT_EQ(ReadBytes(m_dir / "a.gif"), package.animation);
    EXPECT_EQ(ReadBytes(m_dir / "s.wav"), package.sound);
}

// The folder no-folder is never created, so opening the output fails although the package is good.
// The test pins the path and the colon after it, and leaves the system's reason that follows open.
TEST_F(KorvelToolTest, ExtractReportsAFailedWriteByName) {
    const auto run = RunTool({"extract", m_package, "--sound", m_dir / "no-folder" / "s.wav"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("Could not write " + (m_dir / "no-folder" / "s.wav").string() + ": "),
              std::string::npos);
}

// Each row is one command line, its exit code and a piece of the message on standard error. The
// rows with code 2 name files that the test does not create, so those mistakes must be reported
// before a file is opened. In the same way picture.gif is refused for its name, not for being
// absent, while the last row has an acceptable name and fails with code 1 at the file itself.
TEST_F(KorvelToolTest, CommandLineMistakes) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{}, 2, "Usage: korvel"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"inspect"}, 2, "inspect needs a file"},
        {{"inspect", "a.zrb", "b.zrb"}, 2, "inspect takes one file"},
        {{"extract", "a.zrb"}, 2, "name at least one of"},
        {{"extract", "a.zrb", "--sound"}, 2, "--sound needs a path"},
        {{"inspect", "picture.gif"}, 1, "picture.gif: not a gesture package (the name must end in .zrb)"},
        {{"inspect", "/nonexistent/g.zrb"}, 1, "/nonexistent/g.zrb: No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto run = RunTool(c.args);
        EXPECT_EQ(run.code, c.code) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Help that was asked for goes to standard output with code 0, whereas the usage shown for an
    // empty command line in the table above goes to standard error with code 2.
    const auto help = RunTool({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("inspect FILE.zrb [--json]"), std::string::npos);
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {

// Uses its own folder instead of the gesture fixture, since no gesture package is needed. The same
// inspect command has to tell the two package kinds apart and print text and image for this one.
TEST(KorvelToolEmoticon, InspectReadsEmoticonPackages) {
    test::TempDir dir;
    const auto path = dir / "e.zrk";
    test::WriteBytes(path, *SerializeEmoticonPackage({"Hi \xE9", std::vector<std::uint8_t>(1334, 1)}));
    const auto text = RunTool({"inspect", path.string()});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out, "text:       Hi \u00E9\nimage:      1334 bytes\n");
    const auto json = RunTool({"inspect", "--json", path.string()});
    EXPECT_EQ(json.out, "{\"image\":1334,\"text\":\"Hi \u00E9\"}\n");
    // A length byte of 9 followed by a single character: the text would start at offset 1 and run
    // past the end of the file. The expected reason names that offset and the claimed length, and
    // the code is 1 because the command line itself is right.
    test::WriteBytes(dir / "bad.zrk", {9, 'a'});
    const auto bad = RunTool({"inspect", (dir / "bad.zrk").string()});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("not an emoticon package: the emote text at offset 1 claims 9 bytes"),
              std::string::npos);
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {

// The help text is written from the command table; it reads exactly as the README shows it.
TEST(KorvelToolCommands, TheHelpIsWrittenFromTheTable) {
    // Compared as a whole, line breaks and column padding included, so a row added to or reworded
    // in the command table needs the same change here.
    EXPECT_EQ(KorvelUsage(),
              "Usage: korvel COMMAND [ARGUMENTS]\n"
              "\n"
              "Commands:\n"
              "  inspect FILE.zrb [--json]   show the identifier text, the sizes of the button image,\n"
              "                              animation and sound, and the tag line\n"
              "  inspect FILE.zrk [--json]   show an emoticon's text and image size\n"
              "  extract FILE.zrb [--button PATH] [--animation PATH] [--sound PATH]\n"
              "                              write the stored parts out exactly as stored\n"
              "  frames GIF [OUTDIR] [--json] load a picture or animation as the player does; with\n"
              "                              OUTDIR write the canvas after each frame of the first\n"
              "                              pass as OUTDIR/frame-000.png, ...; --json describes each\n"
              "                              frame's rectangle, disposal and wait in milliseconds\n"
              "  play FILE                   play a WAV file, or the sound of a gesture package\n"
              "  pack --button PICTURE --animation GIF --sound WAV --tag TEXT OUT.zrb\n"
              "                              make a gesture package as the editor does: the picture\n"
              "                              is drawn on the preview button and captured as the\n"
              "                              16 x 16 button image; a clip, an animated picture or a\n"
              "                              sound in another form is converted as convert does (its\n"
              "                              options too); --max-bytes N holds the whole package to\n"
              "                              N bytes; --json prints what was changed as JSON\n"
              "  pack --batch FILE|-         run one pack per line of FILE (or standard input), its\n"
              "                              options as they would follow 'korvel pack', on all cores\n"
              "  convert INPUT OUTPUT.gif|OUTPUT.wav [--json]\n"
              "                              convert a clip or animated picture to a GIF, or a sound\n"
              "                              to a 16-bit PCM WAV, as the editor does, and print what\n"
              "                              was changed; --max-side N (480), --max-seconds S (10)\n"
              "                              and --max-animation-bytes N bound the GIF (--max-seconds\n"
              "                              the sound too, 600 s without it); --max-bytes N holds\n"
              "                              the file made to N bytes\n"
              "  emoticon --image PICTURE --text TEXT OUT.zrk\n"
              "                              make an emoticon package as the Emoticon Creator does\n"
              "  thumbnail [-s SIZE] INPUT OUTPUT.png\n"
              "                              draw a package's button image (or an emoticon's image)\n"
              "                              as a PNG of at most SIZE x SIZE pixels (default 128)\n"
              "  --help                      show this text\n"
              "\n"
              "Exit status: 0 success, 1 a file that cannot be read or written, 2 a wrong command line.\n");
    // The help of one command is every row that belongs to it: inspect has one for .zrb and one
    // for .zrk, and both are returned in table order. An unknown name gives an empty string rather
    // than an error.
    EXPECT_EQ(KorvelTool::CommandHelp("inspect"),
              "  inspect FILE.zrb [--json]   show the identifier text, the sizes of the button image,\n"
              "                              animation and sound, and the tag line\n"
              "  inspect FILE.zrk [--json]   show an emoticon's text and image size\n");
    EXPECT_EQ(KorvelTool::CommandHelp("frobnicate"), "");
    for (const char* alias : {"--help", "-h", "help"}) {
        const auto run = RunTool({alias});
        EXPECT_EQ(run.code, 0) << alias;
        EXPECT_EQ(run.out, KorvelUsage()) << alias;
    }
}

// Every row of the table is reached by its name, and every command reads its options the same way.
TEST(KorvelToolCommands, EveryCommandIsDispatchedAndReadsItsArgumentsAlike) {
    // Walks the table itself, so a command added there is covered without a change here. ASSERT_NE
    // stops the test at a row without a function.
    for (const ToolCommand& command : KorvelTool::Commands()) {
        ASSERT_NE(command.run, nullptr) << command.name;
        EXPECT_NE(KorvelUsage().find(KorvelTool::CommandHelp(command.name)), std::string::npos);
        // The help is a row of the table as well, but it is not expected to reject an unknown
        // option, so the option checks below leave it out.
        if (command.name == "--help") {
            continue;
        }
        const std::string name(command.name);
        const auto run = RunTool({name, "--no-such-option"});
        EXPECT_EQ(run.code, 2) << name;
        EXPECT_EQ(run.err, "korvel: " + name + ": unknown option '--no-such-option'\nTry 'korvel --help'.\n");
        // The table's options are the ones the command reads (the manual page and the completion
        // are checked against the table): one that takes a value wants it, a switch is known.
        for (const ToolOption& option : command.options) {
            // The option is given with nothing after it, so the command line is incomplete and the
            // code is 2 for a known option too. Only the message tells the cases apart: a switch
            // such as --json must lead to some complaint other than an unknown option, and an
            // option that takes a value must say what it needs.
            const std::string word(option.name);
            const auto alone = RunTool({name, word});
            EXPECT_EQ(alone.code, 2) << name << " " << word;
            EXPECT_EQ(alone.err.find("unknown option"), std::string::npos) << name << " " << word;
            if (option.TakesValue()) {
                EXPECT_NE(alone.err.find(word + " needs "), std::string::npos) << alone.err;
            }
        }
    }
}

// "-" means a standard stream wherever a command reads or writes a stream, and is refused, with one
// message, where a command works on named files.
TEST_F(KorvelToolTest, DashIsAStandardStreamOrRefused) {
    // The sound takes over standard output, so the report of what was written has to go to
    // standard error or it would be mixed into the data. The button is expected first in that
    // report although --sound comes first on the command line.
    const auto sound = RunTool({"extract", m_package, "--sound", "-", "--button", m_dir / "b.bmp"});
    EXPECT_EQ(sound.code, 0) << sound.err;
    EXPECT_EQ(sound.out, std::string(999, '\x52')) << "only the part's bytes reach standard output";
    EXPECT_EQ(sound.err, "wrote button image (1334 bytes) to " + (m_dir / "b.bmp").string() +
                             "\nwrote sound (999 bytes) to standard output\n");
    EXPECT_EQ(ReadBytes(m_dir / "b.bmp"), SamplePackage().button);

    const std::string gif = test::FixturePath("animations/offsets.gif").string();
    // Each row puts '-' where a named file is required, or uses it for two parts at once. Some
    // rows pass the GIF as the sound, which works because the dash must be refused before the
    // other files are examined.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"inspect", "-"}, "inspect: the package must be a named file, not '-'"},
        {{"extract", "-", "--sound", "s.wav"}, "extract: the package must be a named file, not '-'"},
        {{"extract", m_package, "--sound", "-", "--button", "-"},
         "extract: only one part can go to standard output"},
        {{"frames", gif, "-"}, "frames: OUTDIR (a folder) must be a named file, not '-'"},
        {{"pack", "--button", gif, "--animation", gif, "--sound", gif, "--tag", "t", "-"},
         "pack: OUT.zrb must be a named file, not '-'"},
        {{"pack", "--button", "-", "--animation", gif, "--sound", gif, "--tag", "t", m_dir / "o.zrb"},
         "pack: --button's file must be a named file, not '-'"},
        {{"emoticon", "--image", gif, "--text", "t", "-"}, "emoticon: OUT.zrk must be a named file, not '-'"},
        {{"convert", "-", m_dir / "o.gif"}, "convert: INPUT must be a named file, not '-'"},
        {{"convert", gif, "-"}, "convert: OUTPUT must be a named file, not '-'"},
        {{"emoticon", "--image", "-", "--text", "t", m_dir / "o.zrk"},
         "emoticon: --image's file must be a named file, not '-'"},
    };
    // The whole of standard error is compared, so the refusal must be the only message, with the
    // command's name in front and the hint to the help after it.
    for (const auto& c : refused) {
        const auto run = RunTool(c.args);
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "korvel: " + c.message + "\nTry 'korvel --help'.\n");
    }

    // "--" ends the options: a file whose name starts with '-' can be inspected.
    std::filesystem::copy_file(m_package, m_dir / "-odd.zrb");
    // The name must begin with '-' as the tool sees it, which a path through the temporary folder
    // would not. The test therefore changes the current folder for this one run and restores it
    // before checking, so that later tests find the folder they started with.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.path());
    const auto odd = RunTool({"inspect", "--", "-odd.zrb"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(odd.code, 0) << odd.err;
    EXPECT_NE(odd.out.find("tagline:"), std::string::npos);
}

// The inner braces end the first StdinFrom before the second one is made, so the two redirections
// do not overlap. An empty stream is a failure of the input, code 1, and the messages say
// "standard input" where a file name would stand.
TEST(KorvelToolStreams, FramesReadsStandardInput) {
    {
        test::StdinFrom input(test::FixturePath("animations/offsets.gif"));
        const auto run = RunTool({"frames", "-"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, "standard input: animation of 4 frames, 60 x 40\n");
    }
    test::TempDir dir;
    test::WriteBytes(dir / "empty", {});
    test::StdinFrom empty(dir / "empty");
    const auto run = RunTool({"frames", "-"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "standard input: not an animation or picture that can be shown\n");
}

// A button picture that does not decode would be stored as a blank capture: pack refuses it,
// naming the file, and writes nothing.
TEST_F(KorvelToolTest, PackRefusesAButtonPictureThatDoesNotDecode) {
    const std::string gif = test::FixturePath("animations/offsets.gif").string();
    const std::string wav = test::FixturePath("sounds/pcm8-mono-8000.wav").string();
    const std::string bmp = test::FixturePath("pictures/bmp-24bit.bmp").string();
    // Starts with the letters BM, as a bitmap file does, and continues with plain text. A check of
    // the first two bytes alone would let it through, so the refusal has to come from decoding it.
    test::WriteBytes(m_dir / "broken.bmp", {'B', 'M', 'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    const std::string broken = (m_dir / "broken.bmp").string();
    const std::string out = (m_dir / "out.zrb").string();

    const auto refused =
        RunTool({"pack", "--button", broken, "--animation", gif, "--sound", wav, "--tag", "t", out});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "The file " + broken + " is not a picture that can be shown.\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    // The same command line with only the button picture exchanged succeeds, which shows that the
    // refusal above was due to the picture and not to the GIF, the sound or the output path.
    const auto packed =
        RunTool({"pack", "--button", bmp, "--animation", gif, "--sound", wav, "--tag", "t", out});
    EXPECT_EQ(packed.code, 0) << packed.err;
    EXPECT_TRUE(ReadGesturePackageFile(out).ok());

    // A sound has no picture to show either.
    std::filesystem::remove(out);
    // The package made by the successful run has been removed first; otherwise the last check
    // would find that file and could not tell whether this run wrote one.
    const std::string mp3 = test::FixturePath("media/tone.mp3").string();
    const auto sound =
        RunTool({"pack", "--button", mp3, "--animation", gif, "--sound", wav, "--tag", "t", out});
    EXPECT_EQ(sound.code, 1);
    EXPECT_EQ(sound.err, "The file " + mp3 + " is not a picture that can be shown.\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A clip or an animated picture given as the button picture becomes its first picture on the
// preview button, and the report says so, in words and in JSON.
TEST_F(KorvelToolTest, PackTakesAClipsOrAnimationsFirstPictureAsTheButton) {
    const std::string gif = test::FixturePath("animations/offsets.gif").string();
    const std::string wav = test::FixturePath("sounds/pcm8-mono-8000.wav").string();
    const std::string out = (m_dir / "out.zrb").string();
    // An empty remark means that the picture is used without a word about it, as for the plain
    // bitmap. The GIF is also the animation in every row, so it serves in both roles.
    const struct {
        std::string button;
        std::string remark;
    } cases[] = {
        {test::FixturePath("media/vfr-3s.mp4").string(), "the button image is its first picture"},
        {test::FixturePath("media/alpha.webp").string(), "the button image is its first picture"},
        {gif, "the button image is its first picture"},
        {test::FixturePath("pictures/bmp-24bit.bmp").string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        std::filesystem::remove(out);
        const auto text =
            RunTool({"pack", "--button", c.button, "--animation", gif, "--sound", wav, "--tag", "t", out});
        ASSERT_EQ(text.code, 0) << text.err;
        // Nothing but the button's remark and the closing line is expected, so the GIF and the WAV
        // must go into the package without a reported change.
        EXPECT_EQ(text.out,
                  (c.remark.empty() ? "" : c.button + ": " + c.remark + "\n") + "wrote " + out + "\n");
        EXPECT_EQ(ReadGesturePackageFile(out)->package.button.size(), 1334u);

        std::filesystem::remove(out);
        const auto json = RunTool(
            {"pack", "--json", "--button", c.button, "--animation", gif, "--sound", wav, "--tag", "t", out});
        ASSERT_EQ(json.code, 0) << json.err;
        // Parsed instead of compared as text, because only the button's part of the report matters
        // here. A missing key or output that is not JSON gives an empty object, and the check of
        // the file name then fails.
        const QJsonObject button =
            QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["button"].toObject();
        EXPECT_EQ(button["file"].toString().toStdString(), c.button);
        EXPECT_EQ(button["firstPicture"].toBool(), !c.remark.empty());
        EXPECT_EQ(button["changes"].toArray().size(), c.remark.empty() ? 0 : 1);
        // Indexing needs an element to be there, and the array is expected to be empty when there
        // is no remark.
        if (!c.remark.empty()) {
            EXPECT_EQ(button["changes"].toArray()[0].toString().toStdString(), c.remark);
        }
    }
}

} // namespace
} // namespace korvel
