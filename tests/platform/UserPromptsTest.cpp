#include <QFileDialog>
#include <QFileSystemModel>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "platform/FileFilter.h"
#include "platform/UserPrompts.h"
#include "support/QtPrinters.h"

namespace korvel {
namespace {

// The program's notation turned into Qt's, and the patterns Qt's own dialog then filters its
// folder by: each pattern on its own (a list such as "*.bmp;*.jpg" that Qt took for one pattern
// matched no file at all).
TEST(UserPrompts, QtFilterGivesQtThePatterns) {
    const struct {
        const char* filter;
        const char* qt;
        QStringList firstPatterns; ///< what the dialog filters by under its first file type
    } cases[] = {
        {"Zandro Gesture (*.zrb)|*.zrb||", "Zandro Gesture (*.zrb)", {"*.zrb"}},
        {"Button File (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif||",
         "Button File (*.bmp *.jpg *.gif)",
         {"*.bmp", "*.jpg", "*.gif"}},
        {"Sound File (*.wav;*.mp3)|*.wav;*.mp3|WAV File (*.wav)|*.wav|All Files (*)|*||",
         "Sound File (*.wav *.mp3);;WAV File (*.wav);;All Files (*)",
         {"*.wav", "*.mp3"}},
        // The entry's patterns are the ones that count, whatever its description says.
        {"Pictures (*.png)|*.png;*.jpg||", "Pictures (*.png *.jpg)", {"*.png", "*.jpg"}},
        {"Pictures|*.png;*.jpg||", "Pictures (*.png *.jpg)", {"*.png", "*.jpg"}},
        {"A (*.a; *.b;)|*.a; *.b;||", "A (*.a *.b)", {"*.a", "*.b"}},
        {"Clips (moving) at last (*.mp4)|*.mp4||", "Clips (moving) at last (*.mp4)", {"*.mp4"}},
        {"All Files (*)|*||", "All Files (*)", {"*"}},
        // Without patterns the description stays; an entry without a description is left out.
        {"Kept (*.k)||", "Kept (*.k)", {"*.k"}},
        {"|*.x|B (*.b)|*.b||", "B (*.b)", {"*.b"}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const QString qt = UserPrompts::QtFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(qt, QString::fromUtf8(c.qt));
        if (c.firstPatterns.isEmpty()) {
            continue;
        }
        QFileDialog dialog(nullptr, QString(), QString(), qt);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* files = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->nameFilters(), c.firstPatterns);
    }
}

TEST(UserPrompts, FilterEntriesAreInTheProgramsNotation) {
    EXPECT_EQ(UserPrompts::FilterEntry("Button File", {"bmp", "png"}),
              "Button File (*.bmp;*.png)|*.bmp;*.png|");
    EXPECT_EQ(UserPrompts::AllFilesEntry(), "All Files (*)|*|");
    EXPECT_EQ(UserPrompts::QtFilter(UserPrompts::FilterEntry("GIF Animation", {"gif"}) +
                                    UserPrompts::AllFilesEntry() + "|"),
              "GIF Animation (*.gif);;All Files (*)");
}

// A filter built as a value is written in the program's notation and read back as the same
// entries, so a picker's filter reaches Qt as it was built.
TEST(FileFilter, ABuiltFilterReadsBackAsItWasBuilt) {
    const FileFilter built =
        FileFilter().Add("Sound File", {"wav", "mp3"}).Add("WAV File", {"wav"}).AddAllFiles();
    EXPECT_EQ(built.Notation(),
              "Sound File (*.wav;*.mp3)|*.wav;*.mp3|WAV File (*.wav)|*.wav|All Files (*)|*||");
    EXPECT_EQ(built.QtForm(), "Sound File (*.wav *.mp3);;WAV File (*.wav);;All Files (*)");
    const FileFilter read = FileFilter::FromNotation(built.Notation());
    ASSERT_EQ(read.Entries().size(), built.Entries().size());
    for (std::size_t i = 0; i < read.Entries().size(); ++i) {
        EXPECT_EQ(read.Entries()[i].description, built.Entries()[i].description);
        EXPECT_EQ(read.Entries()[i].patterns, built.Entries()[i].patterns);
    }
    EXPECT_EQ(UserPrompts::QtFilter(built.Notation()), built.QtForm());
}

} // namespace
} // namespace korvel
