#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "widgets/TextFit.h"

namespace korvel {
namespace {

// A caption that outgrows its rectangle moves what stands right of it only as far as it needs
// of the room between them, keeping a few pixels of it, and the row keeps its spacing.
TEST(TextFit, AGrownCaptionMovesItsRowOnlyAsFarAsItNeeds) {
    QWidget probe;
    QLabel measure(QStringLiteral("A caption of some length:"), &probe);
    const int needed = TextFit::Needed(&measure).width();
    ASSERT_GT(needed, 40);
    const struct {
        const char* what;
        int gap;           // between the caption's rectangle and the next control
        int expectedShift; // of every control right of the caption
    } cases[] = {
        {"a column set well apart stays", needed + 20, 0},
        {"a neighbour close by keeps a few pixels", 2, needed - 40},
        {"a neighbour just far enough keeps 6", needed - 40 + 6, 0},
        {"a neighbour a little too close moves the rest", needed - 40 + 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget dialog;
        dialog.setFixedSize(1000, 40);
        auto* caption = new QLabel(measure.text(), &dialog);
        caption->setGeometry(10, 10, 40, 16);
        const int firstLeft = 10 + 40 + c.gap;
        auto* value = new QLabel(QStringLiteral("1 KB"), &dialog);
        value->setGeometry(firstLeft, 10, 60, 16);
        auto* unit = new QLabel(QStringLiteral("x"), &dialog);
        unit->setGeometry(firstLeft + 80, 10, 20, 16);
        auto* below = new QLabel(QStringLiteral("y"), &dialog);
        below->setGeometry(firstLeft, 30, 20, 8);
        TextFit::GrowDialog(&dialog);
        EXPECT_EQ(caption->width(), needed);
        EXPECT_EQ(value->x(), firstLeft + c.expectedShift);
        EXPECT_EQ(unit->x() - value->x(), 80);
        EXPECT_EQ(below->x(), firstLeft) << "a control in another row does not move";
    }
}

} // namespace
} // namespace korvel
