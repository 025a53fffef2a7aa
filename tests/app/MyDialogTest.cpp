/*
 * Checks the strip that the file dialog adds for previewing a gesture: a picture button and a
 * read-only tag line field. The tests call OnFileNameChange() themselves, as if the user had
 * selected a file, and then read the strip. A readable package fills both parts, and an unreadable
 * file changes only the text. The other tests resize the strip or the dialog and check the field's
 * width and which part of a long text it shows.
 */
#include <sys/stat.h>

#include <QFont>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/MyDialog.h"
#include "support/AppHarness.h"
#include "support/FieldText.h"

namespace korvel {
namespace {

TEST(MyDialog, PreviewsTheSelectedPackage) {
    test::AppHarness h;
    const QString withTag = QString::fromStdString(h.MakePackage("tagged.zrb", "Caf\xE9"));
    GesturePackage bare{test::AppHarness::BmpBytes(), {'G'}, {'R'}, ""};
    std::vector<std::uint8_t> bytes = *SerializeGesturePackage(bare, Guid{});
    // With an empty tag line, two bytes still follow the sound. Without them the file must count
    // as a package with no tag line, not as an invalid one.
    bytes.resize(bytes.size() - 2); // ends right after the sound
    test::WriteBytes(h.dir / "bare.zrb", bytes);
    test::WriteBytes(h.dir / "notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    std::filesystem::create_directory(h.dir / "folder.zrb");
    // Nothing ever writes to this FIFO, so a plain open for reading would wait for good and the
    // test would hang instead of failing. The extension makes it look like a package.
    ASSERT_EQ(::mkfifo((h.dir / "pipe.zrb").c_str(), 0600), 0);

    CMyDialog dialog(nullptr, QStringLiteral("Zandro Gesture (*.zrb)|*.zrb||"), QStringLiteral("zrb"));
    QLineEdit* field = dialog.TagLineField();
    EXPECT_TRUE(field->isReadOnly());
    dialog.OnFileNameChange(withTag);
    EXPECT_EQ(field->text(), QString::fromUtf8("Caf\u00E9"));
    EXPECT_FALSE(dialog.PreviewButton()->picture().IsEmpty());
    dialog.OnFileNameChange(QString::fromStdString((h.dir / "bare.zrb").string()));
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(dialog.PreviewButton()->picture().IsEmpty());
    dialog.OnFileNameChange(QString::fromStdString((h.dir / "notes.txt").string()));
    EXPECT_EQ(field->text(), "<Invalid Gesture>");
    EXPECT_FALSE(dialog.PreviewButton()->picture().IsEmpty()) << "the picture stays";
    // A folder, a FIFO (which must not block), nothing selected: the strip stays as it was.
    for (const std::string& other :
         {(h.dir / "folder.zrb").string(), (h.dir / "pipe.zrb").string(), std::string()}) {
        dialog.OnFileNameChange(QString::fromStdString(other));
        EXPECT_EQ(field->text(), "<Invalid Gesture>") << other;
    }
}

// A tag line longer than the field shows its start, as does the message after it.
TEST(MyDialog, TheTagLineFieldShowsTheStartOfItsText) {
    test::AppHarness h;
    const QString longTag = QString::fromStdString(h.MakePackage("long.zrb", std::string(300, 'w')));
    test::WriteBytes(h.dir / "notes.txt", {'n', 'o', 't', 'e'});
    CMyDialog dialog(nullptr, QStringLiteral("Zandro Gesture (*.zrb)|*.zrb||"), QStringLiteral("zrb"));
    dialog.show();
    dialog.Strip()->resize(300, 40);
    QLineEdit* field = dialog.TagLineField();
    QFont large = field->font();
    large.setPixelSize(40);
    field->setFont(large);
    for (const QString& path : {longTag, QString::fromStdString((h.dir / "notes.txt").string())}) {
        dialog.OnFileNameChange(path);
        // Makes sure the text is really too long, or the next check would prove nothing. The strip
        // of 300 leaves the field about 300 - 80 = 220 pixels, which is why the font is set so
        // large that even the short message overflows.
        ASSERT_GT(field->fontMetrics().horizontalAdvance(field->text()), field->width())
            << field->text().toStdString();
        EXPECT_TRUE(test::ShowsTextFromStart(*field)) << field->text().toStdString();
    }
}

TEST(MyDialog, TheTextFieldFollowsTheStripsWidth) {
    CMyDialog dialog(nullptr, QStringLiteral("Zandro Gesture (*.zrb)|*.zrb||"), QStringLiteral("zrb"));
    dialog.show();
    dialog.Strip()->resize(500, 40);
    // The field takes the strip's width less 80: 500 - 80 = 420.
    EXPECT_EQ(dialog.TagLineField()->size(), QSize(420, 20));
    // As the dialog is resized, the strip follows it and the field the strip.
    dialog.resize(900, 600);
    QApplication::processEvents();
    EXPECT_GT(dialog.Strip()->width(), 500);
    EXPECT_EQ(dialog.TagLineField()->width(), dialog.Strip()->width() - 80);
}

} // namespace
} // namespace korvel
