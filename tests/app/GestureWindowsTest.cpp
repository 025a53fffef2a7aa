/*
 * Drives the whole program through AppHarness and checks what a gesture document does around
 * itself: captions, window sizes, save dialogs, error messages, the recent files and the exit.
 * Tests go from the main frame's current frame to its document and view. The harness's prompts
 * play the user: file names and answers are queued before the step that asks, and the questions,
 * messages and proposed names are read back after it. The last two tests use RecentFileList
 * directly, without starting the program.
 */
#include <new>

#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "app/RecentFileList.h"
#include "editor/Korvel1View.h"
#include "gesture/Korvel1Doc.h"
#include "package/PackageLimitSettings.h"
#include "platform/FileName.h"
#include "platform/ProgramSettings.h"
#include "resources/DialogTemplates.h"
#include "support/AppHarness.h"
#include "support/DocumentFixtures.h"

// Gesture documents inside the running program: their windows, the recent files, the exit.
namespace korvel {
namespace {

using test::AppHarness;
using Answer = UserPrompts::Answer;

// Save As proposes the bare title, while Save on a gesture that has no file proposes it with the
// extension. Once a file is known, Save goes to it and no further dialog is counted.
TEST(GestureWindows, SaveProposesTheTitleAndThenWritesBackWithoutAsking) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    CKorvel1Doc* doc = h.app().MainFrame()->CurrentFrame()->Document();
    EXPECT_EQ(doc->GetTitle(), "Gest1");
    test::FillDocument(*doc, true, true, true, true);
    doc->OnFileSaveAs(); // cancelled
    EXPECT_EQ(h.prompts.dialogDefaults, QStringList{"Gest1"});
    const std::filesystem::path path = h.dir / "mine.zrb";
    h.prompts.files = {path};
    doc->OnFileSave();
    EXPECT_EQ(h.prompts.dialogDefaults.last(), "Gest1.zrb");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "mine.zrb");
    ASSERT_FALSE(h.app().RecentFiles().Paths().empty());
    EXPECT_EQ(h.app().RecentFiles().Paths()[0], path);
    const auto saved = ReadGesturePackageFile(path);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved->package.tagLine, "tag");

    doc->SetTagLine("again");
    doc->SetModifiedFlag(true);
    doc->OnFileSave();
    // The count is still the 2 of the cancelled Save As and the first Save.
    EXPECT_EQ(h.prompts.dialogDefaults.size(), 2) << "a saved gesture writes back to its file";
    EXPECT_EQ(ReadGesturePackageFile(path)->package.tagLine, "again");
}

TEST(GestureWindows, AnOpenedPackageFillsItsViewAndIsNotModified) {
    AppHarness h;
    // The tag line is 8-bit text: "Café ‰" in the package's Windows-1252.
    const std::string path = h.MakePackage("opened.zrb", "Caf\xE9 \x89", 120, 50);
    ASSERT_TRUE(h.Start({path}));
    CChildFrame* frame = h.app().MainFrame()->CurrentFrame();
    ASSERT_TRUE(frame);
    CKorvel1Doc* doc = frame->Document();
    CKorvel1View* view = frame->View();
    EXPECT_EQ(doc->GetTitle(), "opened.zrb");
    EXPECT_TRUE(doc->IsLoaded());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(view->FileNameEdit(IDC_BUTTON_FILE)->text(), "<Internal Button File>");
    EXPECT_EQ(view->FileNameEdit(IDC_ANIMATION_FILE)->text(), "<Internal Animation File>");
    EXPECT_EQ(view->FileNameEdit(IDC_SOUND_FILE)->text(), "<Internal Sound File>");
    EXPECT_FALSE(view->FileNameEdit(IDC_SOUND_FILE)->isEnabled());
    // Byte E9 is é in Latin-1 as well, but 89 is a control character there and ‰ (U+2030) in
    // Windows-1252, so the second character shows which table the conversion uses.
    EXPECT_EQ(view->TagLineEdit()->text(), QString::fromUtf8("Caf\u00E9 \u2030"));
    EXPECT_EQ(view->AnimationControl().geometry(), QRect(30, 120, 120, 50));
    // An animation 120 wide fits the form, so the frame keeps its least width of 391. The height
    // follows the animation: 50 + 160 = 210.
    EXPECT_EQ(frame->size(), QSize(391, 50 + 160));
    EXPECT_EQ(test::ShownTitle(*h.app().MainFrame()), "Zandro Korvel - opened.zrb");
    // Nothing asked when it closes at once.
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(h.prompts.questions.isEmpty());
}

// A gesture whose animation is wider or taller than the form gets a window that shows it whole:
// the main window grows for it as far as the screen has room, and beyond that the animation is
// shown scaled down, in proportion. Alike when the package opens with the program (its main
// window not shown yet) and when the animation is picked later.
TEST(GestureWindows, AWindowShowsItsWholeAnimationWithinTheScreen) {
    // The sizes need a screen with room for a frame 400 + 160 = 560 high, but not for an animation
    // of 1600 x 1200. On a larger screen the last case would not be scaled and would fail.
    const struct {
        const char* what;
        QSize gif;
        bool scaled;
    } cases[] = {{"wide", {480, 90}, false},
                 {"tall", {90, 400}, false},
                 {"larger than the screen", {1600, 1200}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness h;
        const std::string path = h.MakePackage("big.zrb", "tag", c.gif.width(), c.gif.height());
        ASSERT_TRUE(h.Start({path}));
        CMainFrame* main = h.app().MainFrame();
        CChildFrame* frame = main->CurrentFrame();
        ASSERT_TRUE(frame);
        const auto showsItWhole = [&](const char* when) {
            SCOPED_TRACE(when);
            const CAnimatedPicture& control = frame->View()->AnimationControl();
            const QSize shown = control.size();
            EXPECT_EQ(control.GetDisplaySize(), c.gif);
            if (c.scaled) {
                EXPECT_LT(shown.width(), c.gif.width());
                // Whole pixels keep the ratio from being exact, hence the tolerance: 400 x 300
                // gives 1.3333 and 401 x 300 gives 1.3367, still within 0.01.
                EXPECT_NEAR(double(shown.width()) / shown.height(), double(c.gif.width()) / c.gif.height(),
                            0.01);
            } else {
                EXPECT_EQ(shown, c.gif);
            }
            EXPECT_TRUE(frame->View()->rect().contains(control.geometry()));
            EXPECT_GE(frame->width(), 391);
            EXPECT_EQ(frame->height(), shown.height() + 160);
            const QRect area(QPoint(0, 0), main->MdiArea()->viewport()->size());
            EXPECT_TRUE(area.contains(frame->geometry())) << "the window is seen whole";
            EXPECT_TRUE(main->screen()->availableGeometry().contains(main->frameGeometry()));
        };
        showsItWhole("opened with the program");
        const std::string gif = (h.dir / "picked.gif").string();
        test::WriteBytes(gif, test::SamplePackage("tag", c.gif.width(), c.gif.height()).animation);
        ASSERT_TRUE(frame->View()->PickAnimationFile(gif));
        showsItWhole("picked");
    }
}

TEST(GestureWindows, ANewGestureFitsItsFormAndIsNotModified) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    CChildFrame* frame = h.app().MainFrame()->CurrentFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->View()->size(), CKorvel1View::FormSize());
    EXPECT_FALSE(frame->Document()->IsModified());
    EXPECT_FALSE(frame->Document()->IsLoaded());
    EXPECT_EQ(test::ShownTitle(*h.app().MainFrame()), "Zandro Korvel - Gest1");
}

TEST(GestureWindows, PackagesThatDoNotOpen) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    const std::string good = h.MakePackage("good.zrb");
    auto bytes = test::ReadBytes(good);
    // The animation is reported at offset 117, so the cut leaves 200 - 117 = 83 bytes from there
    // on. The reader must notice that the size claimed runs past the end.
    bytes.resize(200);
    test::WriteBytes(h.dir / "cut.zrb", bytes);
    // A well-formed package with four bytes of text where the animation belongs: it can be read as
    // a package and fails only when the animation is to be shown.
    GesturePackage noGif{AppHarness::BmpBytes(), {'n', 'o', 'p', 'e'}, {'R'}, "t"};
    WriteGesturePackageFile(h.dir / "badgif.zrb", noGif, Guid{});
    // Holds the bytes of the good package, so nothing but the extension can be the reason for the
    // refusal.
    test::WriteBytes(h.dir / "good.gif", test::ReadBytes(good));

    const auto open = [&](const std::string& name) {
        h.prompts.messages.clear();
        return h.app().OpenDocumentFile((h.dir / name));
    };
    EXPECT_FALSE(open("cut.zrb"));
    ASSERT_EQ(h.prompts.messages.size(), 1u);
    EXPECT_EQ(h.prompts.messages[0].text, "Error opening file: Incorrect format, or invalid Gesture.");
    EXPECT_NE(h.prompts.messages[0].details.indexOf("cut.zrb: the animation at offset 117 claims"), -1);
    EXPECT_FALSE(open("badgif.zrb"));
    EXPECT_EQ(h.prompts.messages.size(), 1u);
    EXPECT_FALSE(open("good.gif")); // refused by its name, silently
    EXPECT_TRUE(h.prompts.messages.empty());
    EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 1u) << "only Gest1 remains";
}

// A package whose animation cannot be shown does not open: the new form's control is given the
// package's animation, the message names the file and the reason, and no window stays; the
// gesture with unsaved work is untouched, and the package file is left as it was.
TEST(GestureWindows, APackageWhoseAnimationCannotBeShownDoesNotOpen) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    CKorvel1Doc* work = h.app().MainFrame()->CurrentFrame()->Document();
    work->SetTagLine("unsaved");
    GesturePackage noGif{AppHarness::BmpBytes(), {'n', 'o', 'p', 'e'}, {'R'}, "t"};
    WriteGesturePackageFile(h.dir / "g.zrb", noGif, Guid{});
    const auto before = test::ReadBytes(h.dir / "g.zrb");
    EXPECT_FALSE(h.app().OpenDocumentFile((h.dir / "g.zrb")));
    ASSERT_EQ(h.prompts.messages.size(), 1u);
    EXPECT_EQ(h.prompts.messages[0].title, "Korvel");
    EXPECT_EQ(h.prompts.messages[0].text, "Error opening file: Incorrect format, or invalid Gesture.");
    EXPECT_EQ(h.prompts.messages[0].details,
              "g.zrb: its animation is not a picture or GIF that can be shown");
    QApplication::processEvents();
    EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 1u);
    EXPECT_TRUE(work->IsModified());
    EXPECT_EQ(work->TagLine(), "unsaved");
    EXPECT_EQ(test::ReadBytes(h.dir / "g.zrb"), before);
    EXPECT_TRUE(h.app().RecentFiles().Paths().empty());
}

// The limits of the settings hold for opening: a part above them is refused before it is read,
// and the gesture with unsaved work stays as it was.
TEST(GestureWindows, APackageBeyondTheSetLimitsIsRefusedAndTheWorkOpenStays) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    CKorvel1Doc* work = h.app().MainFrame()->CurrentFrame()->Document();
    work->SetTagLine("unsaved");
    const std::filesystem::path path = h.MakePackage("big.zrb");
    // Each case with a key sets one limit to 16 bytes: the image of 70 bytes breaks the first, and
    // under the second it passes and the animation is refused. The case without a key comes last
    // because it opens the package and adds a second frame, while the others count on one.
    const struct {
        QString key;
        const char* reason; // empty: the package opens
    } cases[] = {
        {kMaxImageBytesKey, "big.zrb: the button image at offset 43 is too large: it claims 70 bytes, more "
                            "than the 16 bytes a package may hold there"},
        {kMaxMediaBytesKey, "big.zrb: the animation at offset "},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        h.prompts.messages.clear();
        // Drops the limit of the case before. Otherwise the image limit would still hold in the
        // second case, and the image would be refused before the animation is reached.
        ProgramSettings().clear();
        if (!c.key.isEmpty()) {
            ProgramSettings().setValue(c.key, 16);
        }
        CKorvel1Doc* opened = h.app().OpenDocumentFile(path);
        // An empty reason has the terminating zero as its first character. The same file opens
        // once the limits are gone, which shows that they caused the refusals.
        if (!*c.reason) {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(h.prompts.messages.empty());
            continue;
        }
        EXPECT_FALSE(opened);
        ASSERT_EQ(h.prompts.messages.size(), 1u);
        EXPECT_EQ(h.prompts.messages[0].text, "Error opening file: Incorrect format, or invalid Gesture.");
        EXPECT_TRUE(h.prompts.messages[0].details.startsWith(c.reason))
            << h.prompts.messages[0].details.toStdString();
        EXPECT_TRUE(h.prompts.messages[0].details.contains("too large"));
        EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 1u);
        EXPECT_TRUE(work->IsModified());
        EXPECT_EQ(work->TagLine(), "unsaved");
    }
}

// Running out of memory anywhere in an open (here where the opened file is listed as recent) is
// the package message; no half-made window stays, and the gesture with unsaved work is untouched.
TEST(GestureWindows, RunningOutOfMemoryInAnOpenIsAMessageAndTheOpenWorkStays) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    CKorvel1Doc* work = h.app().MainFrame()->CurrentFrame()->Document();
    work->SetTagLine("unsaved");
    const std::filesystem::path path = h.MakePackage("g.zrb");
    // Takes the place of the program's own listing of recent files. The exception comes out of a
    // callback in the middle of the open, so the open has to catch it and undo what it has made so
    // far.
    h.app().DocTemplate()->SetRecentFileSink([](const std::filesystem::path&) { throw std::bad_alloc(); });
    EXPECT_FALSE(h.app().OpenDocumentFile(path));
    ASSERT_EQ(h.prompts.messages.size(), 1u);
    EXPECT_EQ(h.prompts.messages[0].text, "Error opening file: Incorrect format, or invalid Gesture.");
    EXPECT_EQ(h.prompts.messages[0].details, "g.zrb: there is not enough memory to open it");
    QApplication::processEvents();
    EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 1u);
    EXPECT_EQ(h.app().MainFrame()->CurrentFrame()->Document(), work);
    EXPECT_TRUE(work->IsModified());
    EXPECT_EQ(work->TagLine(), "unsaved");
}

// A path that is already open must lead to its existing document. An empty path makes a new
// gesture instead, so the frames are Gest1, the package and Gest2, and they stay three.
TEST(GestureWindows, OpeningAnOpenPackageAgainBringsItsWindowForward) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    const std::string path = h.MakePackage("twice.zrb");
    CKorvel1Doc* first = h.app().OpenDocumentFile(path);
    ASSERT_TRUE(first);
    h.app().OpenDocumentFile({});
    EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 3u);
    // The extra "." makes a path that differs as text but names the same file, so comparing the
    // strings would miss the open window.
    CKorvel1Doc* again = h.app().OpenDocumentFile((h.dir / "." / "twice.zrb"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 3u);
    EXPECT_EQ(h.app().MainFrame()->CurrentFrame()->Document(), first);
    // New gestures are numbered on.
    EXPECT_EQ(h.app().MainFrame()->MdiArea()->subWindowList().last()->windowTitle(), "Gest2[*]");
}

// Closing asks about the gestures in turn and closes none before all are answered: Gest1 got No,
// yet it is still open after the Cancel for Gest2.
TEST(GestureWindows, ExitAsksEveryModifiedGestureAndCancelKeepsThemAll) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    h.app().OpenDocumentFile({});
    for (CChildFrame* frame : h.app().DocTemplate()->Frames()) {
        test::FillDocument(*frame->Document(), true, true, true, true);
    }
    h.prompts.answers = {Answer::No, Answer::Cancel};
    EXPECT_FALSE(h.app().MainFrame()->close());
    EXPECT_EQ(h.prompts.questions, (QStringList{"Save changes to Gest1?", "Save changes to Gest2?"}));
    EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 2u);
    h.prompts.answers = {Answer::No, Answer::No};
    EXPECT_TRUE(h.app().MainFrame()->close());
}

// An unsaved change is marked "*" in the gesture's caption and, while it is active, in the main
// window's; the Window menu lists the gestures by their titles alone.
TEST(GestureWindows, AChangedGestureIsMarkedInTheCaptions) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    CMainFrame* main = h.app().MainFrame();
    CChildFrame* first = main->CurrentFrame();
    ASSERT_TRUE(first);
    // Qt shows "[*]" in a window title as "*" while the window is marked modified and as nothing
    // otherwise, so the title text itself need not change with the mark.
    EXPECT_EQ(first->windowTitle(), "Gest1[*]");
    EXPECT_FALSE(first->isWindowModified());
    QTest::keyClicks(first->View()->TagLineEdit(), "Hi");
    ASSERT_TRUE(first->Document()->IsModified());
    EXPECT_TRUE(first->isWindowModified());
    EXPECT_EQ(test::ShownTitle(*main), "Zandro Korvel - Gest1*");

    // Another gesture, a package whose name holds the placeholder itself, shows it as it reads.
    const std::string odd = h.MakePackage("odd[*].zrb");
    // Left as it is, a "[*]" in the file name would be taken by Qt for its own placeholder and
    // vanish from the caption, so the name has to be escaped on its way into the title.
    CKorvel1Doc* opened = h.app().OpenDocumentFile(odd);
    ASSERT_TRUE(opened);
    EXPECT_EQ(test::ShownTitle(*main), "Zandro Korvel - odd[*].zrb");
    EXPECT_TRUE(first->isWindowModified()) << "the first keeps its mark";
    opened->SetTagLine("changed");
    EXPECT_EQ(test::ShownTitle(*main), "Zandro Korvel - odd[*].zrb*");
    ASSERT_TRUE(opened->OnFileSave());
    EXPECT_EQ(test::ShownTitle(*main), "Zandro Korvel - odd[*].zrb");
    EXPECT_FALSE(main->CurrentFrame()->isWindowModified());

    QMenu* window = nullptr;
    for (QMenu* menu : main->GestureMenus()) {
        window = menu->title() == "&Window" ? menu : window;
    }
    ASSERT_TRUE(window);
    // Qt emits this signal just before a menu opens. Emitting it by hand lets the menu bring its
    // list up to date without being shown.
    emit window->aboutToShow();
    QStringList entries;
    for (const QAction* action : window->actions()) {
        // Keeps entries such as "&1 Gest1" and passes over those with a letter after the
        // ampersand. at(1) relies on no entry being a lone "&".
        if (action->text().startsWith(QLatin1Char('&')) && action->text().at(1).isDigit()) {
            entries << action->text();
        }
    }
    EXPECT_EQ(entries, (QStringList{"&1 Gest1", "&2 odd[*].zrb"}));

    main->MdiArea()->setActiveSubWindow(first);
    EXPECT_EQ(test::ShownTitle(*main), "Zandro Korvel - Gest1*");
    h.prompts.answers = {Answer::No};
}

// Adding 0 to 9 leaves 9 down to 2, as 0 and 1 fall off the end. Adding 5 again moves it to the
// front without a second entry, giving 5, 9, 8, 7, 6, 4, 3, 2.
TEST(RecentFileList, KeepsEightNewestFirstAcrossRuns) {
    AppHarness h;
    {
        RecentFileList list(8);
        for (int i = 0; i < 10; ++i) {
            list.Add("/g/" + std::to_string(i) + ".zrb");
        }
        list.Add("/g/5.zrb");
        EXPECT_EQ(list.Paths().size(), 8u);
        EXPECT_EQ(list.Paths().front(), "/g/5.zrb");
        EXPECT_EQ(list.Paths().back(), "/g/2.zrb");
    }
    RecentFileList reread(8);
    EXPECT_EQ(reread.Paths().front(), "/g/5.zrb");
    // The index counts from 0 and the number shown from 1, so index 1 is the second entry and gets
    // "&2".
    EXPECT_EQ(reread.MenuText(1), "&2 /g/9.zrb");
}

// A name that is not UTF-8 is listed across runs with its bytes intact, beside ordinary ones.
TEST(RecentFileList, KeepsNamesThatAreNotUtf8) {
    AppHarness h;
    // The lone byte E9 is é in Latin-1 but not valid UTF-8, where é takes the two bytes C3 A9. The
    // two names read alike and must still stay two entries.
    const std::filesystem::path latin1 = "/g/caf\xE9.zrb";
    const QString utf8 = QString::fromUtf8("/g/caf\u00E9.zrb");
    {
        RecentFileList list(8);
        list.Add(latin1);
        list.Add(FileNameToPath(utf8));
    }
    RecentFileList reread(8);
    ASSERT_EQ(reread.Paths().size(), 2u);
    EXPECT_EQ(reread.Paths()[0].native(), utf8.toStdString());
    EXPECT_EQ(reread.Paths()[1].native(), "/g/caf\xE9.zrb");
    EXPECT_EQ(ProgramSettings().value(QStringLiteral("Recent File List/File1")).toString(), utf8)
        << "an ordinary name stays text";
}

} // namespace
} // namespace korvel
