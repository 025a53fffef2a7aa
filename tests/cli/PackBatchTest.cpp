/*
 * Tests the batch form of korvel's pack command, which runs one pack for each line of a job file
 * or of standard input. Job lines and expected outputs are written with placeholders such as {dir}
 * and {gif}; the fixture expands them to real paths, writes the job file into a temporary folder
 * and the test runs the tool on it. Exit code, both output streams and the packages left in the
 * folder are then checked, and two tests hold the batch against a single pack with the same
 * arguments.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "cli/KorvelTool.h"
#include "gesture/GesturePackageFile.h"
#include "support/StdinFrom.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace korvel {
namespace {

using test::FixturePath;
using test::TempDir;

using test::RunTool;
using test::ToolRun;

// Every occurrence of @p from in @p text replaced by @p to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // word is not replaced again without end. With {dir} and /t, "{dir}/a {dir}/b" is changed at
    // 0, searched on from 2, and becomes "/t/a /t/b". The searched word must not be empty, since
    // that would match at every step.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Each test has its own folder, which holds the job file as well as the packages made, so a test
// that lists the results has to pick them out by their ending.
class PackBatchTest : public ::testing::Test {
protected:
    // A job's line with {dir} for the test's folder and {button}, {gif}, {wav} for fixtures.
    std::string Expand(const std::string& text) const {
        // Only the exact placeholder is replaced and the text around it stays, which the cases
        // use: {button}x becomes the path of a file that does not exist.
        std::string expanded = Replaced(text, "{dir}", m_dir.path().string());
        expanded = Replaced(expanded, "{button}", FixturePath("pictures/png-alpha.png").string());
        expanded = Replaced(expanded, "{gif}", FixturePath("animations/transparent.gif").string());
        expanded = Replaced(expanded, "{wav}", FixturePath("sounds/pcm8-mono-8000.wav").string());
        return expanded;
    }

    std::filesystem::path WriteJobs(const std::vector<std::string>& lines) const {
        std::string text;
        for (const std::string& line : lines) {
            text += Expand(line) + "\n";
        }
        const auto path = m_dir / "jobs.txt";
        test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
        return path;
    }

    TempDir m_dir;
};

// What a batch prints, what it answers and which packages it leaves. The jobs of a batch run
// even when one of them fails or a line cannot be read; each gets a line in the order of the file.
TEST_F(PackBatchTest, RunsEveryJobAndReportsEachLine) {
    // Ends after --tag, so each case adds its own tag text, quoted in the way it wants to test,
    // and the output path.
    const std::string good = "--button {button} --animation {gif} --sound {wav} --tag ";
    const struct {
        const char* name;
        std::vector<std::string> lines;
        int code;
        std::string out;
        std::string err;
        std::vector<std::string> written;
    } cases[] = {
        {"good jobs",
         {good + "'first one' {dir}/a.zrb", "", "# a comment line",
          good + "\"the \\\"second\\\"\" {dir}/b.zrb", "  " + good + "third\\ one {dir}/c.zrb  "},
         0,
         "jobs.txt:1: wrote {dir}/a.zrb\njobs.txt:4: wrote {dir}/b.zrb\njobs.txt:5: wrote {dir}/c.zrb\n"
         "packed 3 of 3 gestures\n",
         "",
         {"a.zrb", "b.zrb", "c.zrb"}},
        {"a failing job among good ones",
         {good + "one {dir}/a.zrb", good + "two {dir}/no-folder/b.zrb",
          "--button {button} --animation {button}x --sound {wav} --tag three {dir}/c.zrb",
          "--button {button} --animation {wav} --sound {wav} --tag four {dir}/d.zrb",
          good + "five {dir}/e.zrb"},
         1,
         "jobs.txt:1: wrote {dir}/a.zrb\njobs.txt:5: wrote {dir}/e.zrb\npacked 2 of 5 gestures\n",
         "jobs.txt:2: The gesture could not be saved to {dir}/no-folder/b.zrb: No such file or directory\n"
         "jobs.txt:3: The file {button}x could not be read: No such file or directory\n"
         "jobs.txt:4: The file {wav} is not an animation or picture that can be shown.\n",
         {"a.zrb", "e.zrb"}},
        {"lines that cannot be run",
         {good + "'unclosed {dir}/a.zrb", good + "one {dir}/b.zrb", "--bogus {dir}/c.zrb",
          good + "two {dir}/d.zrb {dir}/e.zrb", good + "three {dir}/b.zrb", good + "four {dir}/f.zrb",
          good + "five {dir}/g.txt"},
         2,
         "jobs.txt:2: wrote {dir}/b.zrb\njobs.txt:6: wrote {dir}/f.zrb\npacked 2 of 7 gestures\n",
         "jobs.txt:1: a single quote is not closed\n"
         "jobs.txt:3: unknown option '--bogus'\n"
         "jobs.txt:4: takes one output file\n"
         "jobs.txt:5: {dir}/b.zrb is written by line 2 already\n"
         "jobs.txt:7: {dir}/g.txt: a gesture package's name must end in .zrb\n",
         {"b.zrb", "f.zrb"}},
        {"no jobs", {"", "# nothing to do"}, 0, "packed 0 of 0 gestures\n", "", {}},
    };
    for (const auto& c : cases) {
        // Clears what the case before left behind, since the list of packages is compared exactly
        // and several cases use the same file names.
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
            std::filesystem::remove(entry.path());
        }
        const auto jobs = WriteJobs(c.lines);
        const ToolRun run = RunTool({"pack", "--batch", jobs.string()});
        EXPECT_EQ(run.code, c.code) << c.name;
        // The tool prints the job file's full path, which is shortened to jobs.txt here, while the
        // expected text has its placeholders expanded. Both sides then have the same form.
        EXPECT_EQ(Replaced(run.out, jobs.string(), "jobs.txt"), Expand(c.out)) << c.name;
        EXPECT_EQ(Replaced(run.err, jobs.string(), "jobs.txt"), Expand(c.err)) << c.name;
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
            if (entry.path().extension() == ".zrb") {
                written.push_back(entry.path().filename().string());
            }
        }
        // A directory is listed in no particular order, so the names are sorted to match the
        // expected lists, which are written in alphabetical order.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written) << c.name;
    }
}

// A job of a batch makes the package a single pack makes from the same line: the same button
// image, animation, sound and tag line (only the identifier is new for each).
TEST_F(PackBatchTest, MakesThePackagesASinglePackMakes) {
    // The job line needs quotes around the tag because of its space; the single pack gets the tag
    // as one argument and needs none. The letter is given as the UTF-8 bytes C3 A9 and must be
    // stored as the one byte E9.
    const std::string words = "--button {button} --animation {gif} --sound {wav} --tag 'Caf\xC3\xA9 time' ";
    const auto jobs = WriteJobs({words + "{dir}/batch.zrb"});
    ASSERT_EQ(RunTool({"pack", "--batch", jobs.string()}).code, 0);
    const ToolRun single =
        RunTool({"pack", "--button", Expand("{button}"), "--animation", Expand("{gif}"), "--sound",
                 Expand("{wav}"), "--tag", "Caf\xC3\xA9 time", Expand("{dir}/single.zrb")});
    ASSERT_EQ(single.code, 0) << single.err;
    const PackageFileReadResult batch = ReadGesturePackageFile(m_dir / "batch.zrb");
    const PackageFileReadResult alone = ReadGesturePackageFile(m_dir / "single.zrb");
    ASSERT_TRUE(batch.ok() && alone.ok());
    EXPECT_EQ(batch->package.button.size(), 1334u);
    EXPECT_EQ(batch->package.button, alone->package.button);
    EXPECT_EQ(batch->package.animation, alone->package.animation);
    EXPECT_EQ(batch->package.sound, alone->package.sound);
    EXPECT_EQ(batch->package.tagLine, "Caf\xE9 time");
    EXPECT_EQ(batch->package.tagLine, alone->package.tagLine);
}

// A job that converted a part says so under its line, one change a line, in the words and the
// order of a single pack, which prints the same lines before the one that says what it wrote.
TEST_F(PackBatchTest, ListsEachJobsChangesUnderItsLine) {
    const std::string clip = FixturePath("media/vfr-3s.mp4").string();
    // The limit of 16 forces a change to report: the clip is 64 x 48, and dividing both sides by 4
    // gives 16 x 12.
    const std::string words =
        "--button {button} --animation " + clip + " --sound {wav} --tag t --max-side 16 ";
    const auto jobs = WriteJobs({words + "{dir}/a.zrb", "--button {button} --animation {gif} --sound {wav} "
                                                        "--tag t {dir}/b.zrb"});
    const ToolRun batch = RunTool({"pack", "--batch", jobs.string()});
    ASSERT_EQ(batch.code, 0) << batch.err;
    const ToolRun single =
        RunTool({"pack", "--button", Expand("{button}"), "--animation", clip, "--sound", Expand("{wav}"),
                 "--tag", "t", "--max-side", "16", Expand("{dir}/single.zrb")});
    ASSERT_EQ(single.code, 0) << single.err;
    // The single pack's report: the conversion, a change a line, then what it wrote.
    const std::string wrote = "wrote " + Expand("{dir}/single.zrb") + "\n";
    // Checked first because the next line subtracts the two unsigned sizes, which would wrap
    // around if the output were shorter than the closing line.
    ASSERT_GT(single.out.size(), wrote.size());
    ASSERT_EQ(single.out.substr(single.out.size() - wrote.size()), wrote);
    std::string report = single.out.substr(0, single.out.size() - wrote.size());
    EXPECT_NE(report.find("\n  scaled from 64 x 48 to 16 x 12\n"), std::string::npos) << report;
    std::string indented;
    // Puts two spaces before each line of the report, so a detail already indented by two ends up
    // at four. The loop relies on a newline at the end of the report: without it find would return
    // npos, end + 1 would wrap to 0 and the loop would start over.
    for (std::size_t start = 0; start < report.size();) {
        const std::size_t end = report.find('\n', start);
        indented += "  " + report.substr(start, end + 1 - start);
        start = end + 1;
    }
    // The second job changes nothing, so its line follows directly on the first job's indented
    // report.
    EXPECT_EQ(Replaced(batch.out, jobs.string(), "jobs.txt"),
              Expand("jobs.txt:1: wrote {dir}/a.zrb\n") + indented +
                  Expand("jobs.txt:2: wrote {dir}/b.zrb\npacked 2 of 2 gestures\n"));
}

// The second job names no parts and fails with code 1, while the first is still packed. Only the
// start of its message is compared: rfind with position 0 finds the text at the very beginning or
// not at all.
TEST_F(PackBatchTest, ReadsTheJobsFromStandardInput) {
    const auto jobs = WriteJobs({"--button {button} --animation {gif} --sound {wav} --tag hi {dir}/in.zrb",
                                 "--tag hi {dir}/missing-parts.zrb"});
    const test::StdinFrom stdin(jobs);
    const ToolRun run = RunTool({"pack", "--batch", "-"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, Expand("standard input:1: wrote {dir}/in.zrb\npacked 1 of 2 gestures\n"));
    EXPECT_EQ(run.err.rfind("standard input:2: ", 0), 0u) << run.err;
    EXPECT_TRUE(std::filesystem::exists(m_dir / "in.zrb"));
}

// The option is refused beside other arguments whether they come before or after it. A job file
// that does not exist is a file error, code 1, and not a wrong command line.
TEST_F(PackBatchTest, TheBatchOptionStandsAlone) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* err;
    } cases[] = {
        {{"pack", "--batch"},
         2,
         "korvel: pack: --batch needs the file of jobs (or '-')\nTry 'korvel --help'.\n"},
        {{"pack", "--batch", "jobs.txt", "out.zrb"},
         2,
         "korvel: pack: --batch takes the file of jobs and nothing else\nTry 'korvel --help'.\n"},
        {{"pack", "--tag", "hi", "--batch", "jobs.txt"},
         2,
         "korvel: pack: --batch takes the file of jobs and nothing else\nTry 'korvel --help'.\n"},
        {{"pack", "--batch", "{dir}/none.txt"},
         1,
         "The batch file {dir}/none.txt could not be read: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(Expand(arg));
        }
        const ToolRun run = RunTool(args);
        // The last argument labels a failure; back() needs a list that is not empty, which holds
        // for all rows here.
        EXPECT_EQ(run.code, c.code) << args.back();
        EXPECT_EQ(run.err, Expand(c.err)) << args.back();
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace korvel
