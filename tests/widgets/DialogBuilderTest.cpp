#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "picture/PictureButton.h"
#include "resources/DialogUnits.h"
#include "widgets/DialogBuilder.h"
#include "widgets/GroupFrame.h"

namespace korvel {
namespace {

const DialogTemplate& Sample() {
    static const DialogTemplate sample = {
        "Sample",
        200,
        100,
        {
            {1, ControlKind::DefaultPushButton, "OK", 140, 7, 50, 14},
            {10, ControlKind::PushButton, "Browse", 140, 30, 50, 12},
            {11, ControlKind::OwnerDrawButton, "", 20, 20, 10, 10},
            {12, ControlKind::Edit, "", 60, 30, 70, 12},
            {13, ControlKind::Frame, "", 7, 60, 180, 2},
            {14, ControlKind::GroupBox, "Group", 10, 10, 40, 40},
            {15, ControlKind::Label, "Name:", 60, 10, 40, 8},
            {16, ControlKind::PushButton, "Mine", 60, 70, 50, 14},
        },
    };
    return sample;
}

QRect RectOf(int id) {
    const ControlSpec& c = *DialogTemplates::Control(Sample(), id);
    return DialogUnits::Rect(c.x, c.y, c.width, c.height);
}

// Each kind is made as its control at the template's rectangle; the caller's own widget takes its
// control's place and text, and nothing else is made for it.
TEST(DialogBuilder, MakesEachKindAndUsesTheCallersWidget) {
    QDialog dialog;
    QPushButton mine(&dialog);
    DialogBuilder builder(&dialog, Sample());
    builder.FixSize(6).Use(16, &mine).Build();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sample"));
    EXPECT_EQ(dialog.minimumSize(), QSize(DialogUnits::X(200) + 6, DialogUnits::Y(100)));
    EXPECT_EQ(dialog.maximumSize(), dialog.minimumSize());

    const struct {
        int id;
        const char* kind;
    } cases[] = {{10, "QPushButton"}, {11, "korvel::CPictureButton"}, {12, "QLineEdit"},
                 {13, "QFrame"},      {14, "korvel::GroupFrame"},     {16, "QPushButton"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QWidget* control = builder.Control(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->metaObject()->className(), c.kind);
        EXPECT_EQ(control->geometry(), RectOf(c.id));
    }
    EXPECT_EQ(builder.Control(16), &mine);
    EXPECT_EQ(mine.text(), QStringLiteral("Mine"));
    EXPECT_EQ(dialog.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).size(),
              4); // OK, Browse, picture, mine
    EXPECT_EQ(builder.Control(11)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(builder.Control(99), nullptr);
}

// The group frame stands behind the picture button it frames, so that the button gets the clicks,
// and the default push button accepts the dialog.
TEST(DialogBuilder, TheGroupStandsBehindAndTheDefaultButtonAccepts) {
    QDialog dialog;
    DialogBuilder builder(&dialog, Sample());
    builder.Build();
    EXPECT_EQ(dialog.childAt(RectOf(11).center()), builder.Control(11));
    auto* ok = builder.Control<QPushButton>(1);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), RectOf(1).adjusted(0, -2, 0, 4));
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A padded label keeps its rectangle with a line's room above and below; otherwise a label
// whose text is wider than its rectangle grows to the left.
TEST(DialogBuilder, LabelsArePaddedOrGrowToTheirText) {
    for (const bool padded : {true, false}) {
        SCOPED_TRACE(padded);
        QDialog dialog;
        DialogBuilder builder(&dialog, Sample());
        if (padded) {
            builder.PadLabels();
        }
        builder.Place([](const ControlSpec& c, QRect rect) {
            return c.kind == ControlKind::Label ? rect.adjusted(0, 0, -40, 0) : rect;
        });
        builder.Build();
        const QRect placed = RectOf(15).adjusted(0, 0, -40, 0);
        auto* label = builder.Control<QLabel>(15);
        if (padded) {
            EXPECT_EQ(label->geometry(), placed.adjusted(0, -2, 0, 4));
        } else {
            EXPECT_EQ(label->geometry().right(), placed.right());
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
    }
}

} // namespace
} // namespace korvel
