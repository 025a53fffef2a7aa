#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "editor/Korvel1View.h"
#include "gesture/Korvel1Doc.h"
#include "support/AppHarness.h"

namespace korvel {
namespace {

// Types @p text into @p widget one key event per character (QTest's helpers take ASCII only).
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

TEST(Korvel1View, TheTagLineGoesIntoTheDocumentAsPackageText) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start());
    CChildFrame* frame = h.app().MainFrame()->CurrentFrame();
    QLineEdit* tagLine = frame->View()->TagLineEdit();
    CKorvel1Doc* doc = frame->Document();
    ASSERT_FALSE(doc->IsModified());
    tagLine->setFocus();
    Type(tagLine, QString::fromUtf8("Caf\u00E9"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->m_strTagLine, "Caf\xE9"); // one byte for the accented letter
    // A character the package encoding cannot hold is refused as it is typed.
    Type(tagLine, QString::fromUtf8("\u2603!"));
    EXPECT_EQ(tagLine->text(), QString::fromUtf8("Caf\u00E9!"));
    EXPECT_EQ(doc->m_strTagLine, "Caf\xE9!");
}

} // namespace
} // namespace korvel
