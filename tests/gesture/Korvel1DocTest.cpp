/*
 * Drives a CKorvel1Doc through saving, opening, editing, closing and command handling, and checks
 * what the user is asked or told, what lands on disk and what state the document keeps. Tests
 * build a LoneDocument, which bundles the document with a temporary folder, a recent-file list and
 * scripted prompts. A test queues the answers in the prompts first, then calls the document, then
 * reads the recorded questions and messages along with the document and its file. Queued answers
 * must be in place before the call, since the document asks while it runs.
 */
#include <filesystem>
#include <iterator>
#include <new>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "gesture/Korvel1Doc.h"
#include "platform/FileName.h"
#include "resources/CommandIds.h"
#include "support/DocumentFixtures.h"
#include "support/FakePrompts.h"
#include "support/PackageFixtures.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::LoneDocument;
using Answer = UserPrompts::Answer;

// The first row lacks all four parts and still expects the button message, so the button is
// checked before the rest. Each later row lacks one part alone and pins the message that belongs
// to it.
TEST(Korvel1Doc, SaveChecksThePartsInOrderAndWritesNothingWhenOneIsMissing) {
    LoneDocument h;
    CKorvel1Doc* doc = &h.doc;
    const struct {
        bool button, animation, sound, tagLine;
        const char* message;
    } cases[] = {
        {false, false, false, false, "You must select a Button file before saving."},
        {true, false, true, true, "You must select an animation file before saving."},
        {true, true, false, true, "You must select a wav file before saving."},
        {true, true, true, false, "Please enter a tag line before saving."},
    };
    for (const auto& c : cases) {
        // One document serves all the rows, so the message of the row before has to go, or the
        // count of exactly one would fail from the second row on.
        h.prompts.messages.clear();
        test::FillDocument(*doc, c.button, c.animation, c.sound, c.tagLine);
        doc->OnFileSave();
        // This has to be an ASSERT: it leaves the test when the list is empty, before messages[0]
        // is read below.
        ASSERT_EQ(h.prompts.messages.size(), 1u) << c.message;
        EXPECT_EQ(h.prompts.messages[0].text, c.message);
        EXPECT_EQ(h.prompts.messages[0].title, "Korvel");
        EXPECT_EQ(h.prompts.messages[0].icon, UserPrompts::Icon::Error);
        EXPECT_TRUE(h.prompts.dialogDefaults.isEmpty()) << "no file dialog after a failed check";
    }
}

TEST(Korvel1Doc, AFailedSaveSaysWhyKeepsTheGestureModifiedAndStopsTheClose) {
    LoneDocument h;
    CKorvel1Doc* doc = &h.doc;
    test::FillDocument(*doc, true, true, true, true);
    // The folder is not created anywhere in the test, so the path can be chosen in the dialog but
    // not written, which gives the system's own error text as the details.
    const QString path = QString::fromStdString((h.dir / "no-such-folder" / "g.zrb").string());
    h.prompts.files = {FileNameToPath(path)};
    doc->OnFileSave();
    ASSERT_EQ(h.prompts.messages.size(), 1u);
    EXPECT_EQ(h.prompts.messages[0].text, "The gesture could not be saved to " + path + ".");
    EXPECT_EQ(h.prompts.messages[0].details, "No such file or directory");
    EXPECT_TRUE(doc->IsModified());
    // The title stays that of a new gesture: the document takes on the chosen path only after a
    // successful write.
    EXPECT_EQ(doc->GetTitle(), "Gest1");

    // Closing with Yes and the same failing target: the window stays.
    h.prompts.answers = {Answer::Yes};
    // The failing path is queued again so that the close gets as far as writing. With no file
    // queued the dialog counts as cancelled, and false would come back for a different reason.
    h.prompts.files = {FileNameToPath(path)};
    EXPECT_FALSE(doc->SaveModified());
}

// SaveModified returns true when the window may close. Yes is not enough for that: the save it
// starts must also pass the part checks, get a file name and succeed, so three of the five rows
// keep the window open.
TEST(Korvel1Doc, ClosePromptAnswers) {
    const struct {
        const char* what;
        std::deque<Answer> answers;
        bool sound;
        // Bare names, joined to the row's temporary folder once that exists. An empty list stands
        // for a cancelled file dialog.
        std::deque<QString> files;
        bool closes;
        // Null leaves the messages of that row unchecked.
        const char* message;
    } cases[] = {
        {"cancel", {Answer::Cancel}, true, {}, false, nullptr},
        {"no", {Answer::No}, true, {}, true, nullptr},
        {"yes, but the sound is missing",
         {Answer::Yes},
         false,
         {},
         false,
         "You must select a wav file before saving."},
        {"yes, then the file dialog is cancelled", {Answer::Yes}, true, {}, false, nullptr},
        {"yes, and saved", {Answer::Yes}, true, {"saved.zrb"}, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh document for each row keeps the title at Gest1 and the list of questions at one
        // entry, which is compared whole below.
        LoneDocument h;
        CKorvel1Doc* doc = &h.doc;
        test::FillDocument(*doc, true, true, c.sound, true);
        h.prompts.answers = c.answers;
        for (const QString& file : c.files) {
            h.prompts.files.push_back((h.dir / file.toStdString()));
        }
        EXPECT_EQ(doc->SaveModified(), c.closes);
        EXPECT_EQ(h.prompts.questions, QStringList{"Save changes to Gest1?"});
        if (c.message) {
            ASSERT_EQ(h.prompts.messages.size(), 1u);
            EXPECT_EQ(h.prompts.messages[0].text, c.message);
        }
    }
}

TEST(Korvel1Doc, OpeningReadsThePackageAndThenSaysLoaded) {
    LoneDocument h;
    // The tag line ends in the single byte 0xE9, which is not valid UTF-8 by itself, so a wrong
    // conversion between file and document would show.
    const GesturePackage stored = test::SamplePackage("Caf\xE9");
    WriteGesturePackageFile(h.dir / "opened.zrb", stored, Guid{});
    // What a view sees when Loaded arrives: everything is in place already.
    QStringList seen;
    // The slot runs inside OnOpenDocument and appends four strings each time. Comparing the whole
    // list therefore also proves that Loaded came exactly once: a second signal would make it
    // eight strings.
    QObject::connect(&h.doc, &CKorvel1Doc::Loaded, [&] {
        seen << h.doc.GetTitle() << QString::number(h.doc.AnimationLength())
             << QString::number(h.doc.IsLoaded()) << QString::number(h.doc.IsModified());
    });
    // The spy must exist before the open, since it counts only signals sent after its
    // construction.
    QSignalSpy parts(&h.doc, &CKorvel1Doc::PartsChanged);
    ASSERT_TRUE(h.doc.OnOpenDocument(h.Path("opened.zrb")));
    EXPECT_EQ(seen, (QStringList{"opened.zrb", QString::number(stored.animation.size()), "1", "0"}));
    EXPECT_EQ(parts.count(), 0) << "opening is not an edit";
    EXPECT_EQ(h.doc.Button(), stored.button);
    EXPECT_EQ(h.doc.Animation(), stored.animation);
    EXPECT_EQ(h.doc.Sound(), stored.sound);
    EXPECT_EQ(h.doc.TagLine(), "Caf\xE9");
    EXPECT_EQ(h.doc.GetPathName(), h.Path("opened.zrb"));
    EXPECT_EQ(h.recentFiles, std::vector<std::filesystem::path>{h.Path("opened.zrb")});
    EXPECT_TRUE(h.prompts.messages.empty());

    // A package without a tag line opens with an empty one.
    LoneDocument untagged;
    WriteGesturePackageFile(untagged.dir / "plain.zrb", test::SamplePackage(""), Guid{});
    ASSERT_TRUE(untagged.doc.OnOpenDocument(untagged.Path("plain.zrb")));
    EXPECT_EQ(untagged.doc.TagLine(), "");
}

TEST(Korvel1Doc, EachSetterReplacesItsPartAndMarksTheGestureModified) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    const struct {
        const char* what;
        std::function<void(CKorvel1Doc&)> set;
        // Checks content and, for the three byte parts, the length as well, so that the two
        // getters cannot drift apart.
        std::function<bool(const CKorvel1Doc&)> holds;
        int enables; ///< the part command that the new part enables, or 0
    } cases[] = {
        {"button", [&](CKorvel1Doc& d) { d.SetButton(bytes); },
         [&](const CKorvel1Doc& d) { return d.Button() == bytes && d.ButtonLength() == 3; },
         ID_FILE_SAVEBUTTON},
        {"animation", [&](CKorvel1Doc& d) { d.SetAnimation(bytes); },
         [&](const CKorvel1Doc& d) { return d.Animation() == bytes && d.AnimationLength() == 3; },
         ID_FILE_SAVEANIMATION},
        {"sound", [&](CKorvel1Doc& d) { d.SetSound(bytes); },
         [&](const CKorvel1Doc& d) { return d.Sound() == bytes && d.SoundLength() == 3; }, ID_FILE_SAVESOUND},
        {"tag line", [](CKorvel1Doc& d) { d.SetTagLine("tag"); },
         [](const CKorvel1Doc& d) { return d.TagLine() == "tag"; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoneDocument h;
        QSignalSpy parts(&h.doc, &CKorvel1Doc::PartsChanged);
        QSignalSpy modified(&h.doc, &CKorvel1Doc::ModifiedChanged);
        // Builds a new CCmdUI for each call so that no state carries over from the check before.
        // The result is true only if the document both handles the command and enables it.
        const auto enabled = [&] {
            CCmdUI ui{c.enables};
            return h.doc.OnUpdateCommand(ui) && ui.enabled;
        };
        // The tag line has no part command, shown by 0, so both enabling checks are left out for
        // it.
        if (c.enables) {
            EXPECT_FALSE(enabled());
        }
        c.set(h.doc);
        EXPECT_TRUE(c.holds(h.doc));
        EXPECT_EQ(parts.count(), 1);
        // Exactly one signal, and asserted, because the next line reads the first signal's first
        // argument.
        ASSERT_EQ(modified.count(), 1);
        EXPECT_EQ(modified[0][0].toBool(), true);
        EXPECT_TRUE(h.doc.IsModified());
        if (c.enables) {
            EXPECT_TRUE(enabled());
        }
    }
}

// Each action must send FlushRequested before it looks at anything. A save that checked the parts
// first would stop at the missing button, and a close that looked at the modified flag first would
// find it clear and write no file.
TEST(Korvel1Doc, SaveSaveAsAndTheClosePromptFirstTakeInWhatTheViewHolds) {
    // A view with a pending capture answers FlushRequested by storing it: what is saved, and
    // whether the close asks, include it.
    const struct {
        const char* what;
        std::function<bool(LoneDocument&)> run;
    } cases[] = {
        {"save",
         [](LoneDocument& h) {
             h.prompts.files = {h.Path("g.zrb")};
             return h.doc.OnFileSave();
         }},
        {"save as",
         [](LoneDocument& h) {
             h.prompts.files = {h.Path("g.zrb")};
             return h.doc.OnFileSaveAs();
         }},
        {"close prompt",
         [](LoneDocument& h) {
             h.prompts.answers = {Answer::Yes};
             h.prompts.files = {h.Path("g.zrb")};
             return h.doc.SaveModified();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoneDocument h;
        test::FillDocument(h.doc, false, true, true, true);
        h.doc.SetModifiedFlag(false); // only the pending button image is a change
        QObject::connect(&h.doc, &CKorvel1Doc::FlushRequested, [&] {
            // Stores the image once, however often the signal comes. Storing marks the gesture
            // modified, so a repeat after the write would break the last check of the test.
            if (h.doc.ButtonLength() == 0) {
                h.doc.SetButton(test::BmpBytes());
            }
        });
        EXPECT_TRUE(c.run(h));
        EXPECT_TRUE(h.prompts.Texts().isEmpty()) << h.prompts.Texts().join(", ").toStdString();
        // Reads the package back from disk, because the document alone would not show that the
        // flushed button reached the file.
        const auto saved = ReadGesturePackageFile((h.dir / "g.zrb").string());
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved->package.button, test::BmpBytes());
        EXPECT_FALSE(h.doc.IsModified());
    }
}

TEST(Korvel1Doc, TheEmoticonCreatorRunsThroughWhatTheProgramSet) {
    LoneDocument h;
    CCmdUI ui{ID_TOOLS_EMOTICONCREATOR};
    ASSERT_TRUE(h.doc.OnUpdateCommand(ui));
    // The command is enabled even before a creator is set, and running it then is still reported
    // as handled.
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(h.doc.OnCommand(ID_TOOLS_EMOTICONCREATOR)) << "handled, with nothing to run";
    int runs = 0;
    h.doc.SetEmoticonCreator([&] { ++runs; });
    EXPECT_TRUE(h.doc.OnCommand(ID_TOOLS_EMOTICONCREATOR));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(h.doc.IsModified()) << "the gesture is not touched";
}

// What the file holds now: its tag line, or "" when it is not a package.
std::string StoredTagLine(const std::filesystem::path& path) {
    const PackageFileReadResult read = ReadGesturePackageFile(path);
    // An unreadable file and a package with an empty tag line give the same result, so the tests
    // using this write tag lines that are not empty.
    return read.ok() ? read->package.tagLine : std::string();
}

// The question depends on the state of the file at the moment of saving. A refusal must leave the
// other program's content on disk and the gesture modified; a removed file is simply written anew.
TEST(Korvel1Doc, SavingOverAFileChangedOnDiskAsksFirst) {
    enum class Change { None, Rewritten, Replaced, Removed };
    const struct {
        const char* what;
        Change change;
        bool replace; // the answer to the question, when there is one
        bool asked;
        bool saved;
    } cases[] = {
        {"unchanged", Change::None, false, false, true},
        {"rewritten in place, No", Change::Rewritten, false, true, false},
        {"rewritten in place, Yes", Change::Rewritten, true, true, true},
        {"replaced by another file, No", Change::Replaced, false, true, false},
        {"removed: nothing on disk to lose", Change::Removed, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoneDocument h;
        const std::filesystem::path file = h.dir / "g.zrb";
        test::WriteSamplePackage(file, "theirs before");
        ASSERT_TRUE(h.doc.OnOpenDocument(h.Path("g.zrb")));
        h.doc.SetTagLine("mine");
        const GesturePackage other = test::SamplePackage("theirs, changed meanwhile");
        switch (c.change) {
        case Change::None:
            break;
        case Change::Rewritten:
            // Puts the new bytes into the existing path, whereas the Replaced case renames a
            // separate file over it. Both must be noticed as a change.
            test::WriteBytes(file, *SerializeGesturePackage(other, Guid{}));
            break;
        case Change::Replaced:
            WriteGesturePackageFile(h.dir / "new.zrb", other, Guid{});
            std::filesystem::rename(h.dir / "new.zrb", file);
            break;
        case Change::Removed:
            std::filesystem::remove(file);
            break;
        }
        // Queued in every row, even where no question is expected. The list of questions below
        // shows whether it was asked for.
        h.prompts.yesNo = {c.replace};
        EXPECT_EQ(h.doc.OnFileSave(), c.saved);
        EXPECT_EQ(h.prompts.questions,
                  c.asked ? QStringList{"The file g.zrb has changed on disk since it was opened. Replace it "
                                        "with this gesture?"}
                          : QStringList{});
        EXPECT_TRUE(h.prompts.messages.empty());
        // The refused rows are Rewritten and Replaced, so the content left on disk is always that
        // of the other package.
        EXPECT_EQ(StoredTagLine(file), c.saved ? "mine" : "theirs, changed meanwhile");
        EXPECT_EQ(h.doc.IsModified(), !c.saved);
        if (c.saved) {
            // The document now expects what it wrote: the next save asks nothing.
            h.doc.SetTagLine("mine again");
            EXPECT_TRUE(h.doc.OnFileSave());
            // Questions add up over both saves. In the row answered Yes the count stays at 1,
            // which shows that the second save added none.
            EXPECT_EQ(h.prompts.questions.size(), c.asked ? 1 : 0);
            EXPECT_EQ(StoredTagLine(file), "mine again");
        }
    }
}

// Only the file the document read or wrote is expected to stay as it was; the one Save As
// names was chosen in the dialog, which asks before replacing a file.
TEST(Korvel1Doc, SaveAsElsewhereIsNotAskedAboutTheFileItLeft) {
    LoneDocument h;
    test::WriteSamplePackage(h.dir / "g.zrb", "first");
    test::WriteSamplePackage(h.dir / "other.zrb", "someone else's");
    ASSERT_TRUE(h.doc.OnOpenDocument(h.Path("g.zrb")));
    // Changes the file being left, so a check made against the old path would ask here.
    test::WriteSamplePackage(h.dir / "g.zrb", "changed meanwhile");
    h.prompts.files = {h.Path("other.zrb")};
    EXPECT_TRUE(h.doc.OnFileSaveAs());
    EXPECT_TRUE(h.prompts.questions.isEmpty());
    EXPECT_EQ(StoredTagLine(h.dir / "other.zrb"), "first");
    EXPECT_EQ(StoredTagLine(h.dir / "g.zrb"), "changed meanwhile");
    // Now other.zrb is the document's file: a change there is asked about.
    test::WriteSamplePackage(h.dir / "other.zrb", "changed again, and longer");
    h.doc.SetTagLine("mine");
    // No answer is queued, so the question is not agreed to and the save returns false.
    EXPECT_FALSE(h.doc.OnFileSave());
    EXPECT_EQ(h.prompts.questions.size(), 1);
}

TEST(Korvel1Doc, APackageWithALatin1NameOpensAndSavesUnderThatName) {
    LoneDocument h;
    // The bytes 0xE9 and 0xFF do not form valid UTF-8 here, so the name survives only if each
    // conversion between bytes, QString and path can be reversed.
    const std::string bytes = (h.dir / "caf\xE9 \xFF.zrb").native();
    test::WriteSamplePackage(bytes, "before");
    const QString name = FileNameFromBytes(bytes);
    ASSERT_TRUE(h.doc.OnOpenDocument(FileNameToPath(name))) << h.prompts.Texts().join('\n').toStdString();
    EXPECT_EQ(h.doc.GetPathName().native(), bytes);
    EXPECT_EQ(h.doc.GetTitle(), FileNameFromBytes("caf\xE9 \xFF.zrb"));
    h.doc.SetTagLine("after");
    EXPECT_TRUE(h.doc.OnFileSave());
    EXPECT_TRUE(h.prompts.messages.empty());
    EXPECT_EQ(StoredTagLine(bytes), "after");
    // Written to that very file, not to a mangled name beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir.path()), {}), 1);
}

// Running out of memory half way through an open (here in the reader) is the package message;
// the document keeps what it held, unsaved work included.
TEST(Korvel1Doc, RunningOutOfMemoryWhileOpeningIsAMessageAndCostsNothing) {
    LoneDocument h;
    const QString path = QString::fromStdString(test::WriteSamplePackage(h.dir / "g.zrb"));
    test::FillDocument(h.doc, true, true, true, true);
    // A copy taken before the open, so the later comparison does not look at the document's own
    // vector twice.
    const std::vector<std::uint8_t> button = h.doc.Button();
    // The package on disk is valid, so the failure comes from this reader alone. The exception has
    // to be caught inside OnOpenDocument and turned into a false result with a message.
    h.doc.SetPackageReader([](const std::filesystem::path&, const PackageLimits&) -> PackageFileReadResult {
        throw std::bad_alloc();
    });
    EXPECT_FALSE(h.doc.OnOpenDocument(FileNameToPath(path)));
    ASSERT_EQ(h.prompts.messages.size(), 1u);
    EXPECT_EQ(h.prompts.messages[0].text, "Error opening file: Incorrect format, or invalid Gesture.");
    EXPECT_EQ(h.prompts.messages[0].details, "g.zrb: there is not enough memory to open it");
    EXPECT_TRUE(h.doc.IsModified());
    EXPECT_FALSE(h.doc.IsLoaded());
    EXPECT_EQ(h.doc.Button(), button);
    EXPECT_EQ(h.doc.TagLine(), "tag");
    EXPECT_EQ(h.doc.GetTitle(), "Gest1");
}

} // namespace
} // namespace korvel
