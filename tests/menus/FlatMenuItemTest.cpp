/*
 * Checks how a flat menu item reads, measures and paints itself, on menus built by
 * FlatMenuFixture. The first tests ask CFlatMenuItem for texts and widths; the others look at
 * single pixels, either in a grab of the opened menu or in an image that FlatMenuDrawItem paints
 * into directly. An item's text has to be taken over before it can be read or painted, which
 * FlatMenuInitPopup does and the fixture's Open brings about; one test leaves that step out on
 * purpose. Pixel positions count from the item's own top left corner.
 */
#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include "menus/FlatMenu.h"
#include "menus/FlatMenuItem.h"
#include "menus/FlatMenuItemMaps.h"
#include "menus/FlatMenuRules.h"
#include "menus/FlatMenuStyle.h"
#include "menus/HlsColor.h"
#include "tests/menus/FlatMenuFixture.h"

namespace korvel {
namespace {

using test::Describe;
using test::FlatMenuFixture;

// The least difference counts as ink, so the blended pixels at the edge of a smoothed letter do
// too.
bool IsInk(ColorRef colour, ColorRef background) {
    return colour != background;
}

// The columns of @p action's item, between @p from and @p to, that hold anything but @p background.
std::pair<int, int> InkColumns(const FlatMenuFixture& f, const QImage& image, QAction* action, int from,
                               int to, ColorRef background) {
    // The range includes from but not to, while the columns returned are both inclusive. If
    // nothing is found they are -1 and -1, so a caller's lower bound on the first column also
    // catches an item that painted no text.
    const QRect item = f.menu->actionGeometry(action);
    int first = -1;
    int last = -1;
    for (int x = from; x < to; ++x) {
        for (int y = 0; y < item.height(); ++y) {
            if (IsInk(f.PixelOf(image, action, x, y), background)) {
                first = first < 0 ? x : first;
                last = x;
                // One inked pixel settles a column, so the rest of its rows need no look.
                break;
            }
        }
    }
    return {first, last};
}

// Counts exact matches only: pixels blended between the text and its background are left out, so a
// count of text colour covers just the solid parts of the letters.
int CountColour(const FlatMenuFixture& f, const QImage& image, QAction* action, ColorRef colour) {
    const QRect item = f.menu->actionGeometry(action);
    int count = 0;
    for (int y = 0; y < item.height(); ++y) {
        for (int x = 0; x < item.width(); ++x) {
            count += f.PixelOf(image, action, x, y) == colour;
        }
    }
    return count;
}

TEST(FlatMenuItem, SplitsItsTextAtTheFirstTab) {
    FlatMenuFixture f;
    QAction* open = f.AddCommand(101, "&Open...\tCtrl+O");
    QAction* plain = f.AddCommand(102, "E&xit");
    QAction* two = f.AddCommand(103, "A\tB\tC");
    f.menu->addSeparator();
    FlatMenuInitPopup(f.menu, &f.frame);
    QString label, accelerator;

    // The last argument chooses how the item is looked up: false takes the number as a command id,
    // true as a position in the menu. Positions start at 0 and count separators, so the separator
    // added after three commands is at 3.
    const CFlatMenuItem item(f.menu, 101, false);
    EXPECT_EQ(item.Action(), open);
    // The getters return the length of the text they store. The ampersand is still part of the
    // label, so "&Open..." has 8 characters.
    EXPECT_EQ(item.GetLabel(label), 8);
    EXPECT_EQ(label, "&Open...");
    EXPECT_EQ(item.GetAccelerator(accelerator), 6);
    EXPECT_EQ(accelerator, "Ctrl+O");

    const CFlatMenuItem exit(f.menu, 1, true);
    EXPECT_EQ(exit.Action(), plain);
    EXPECT_EQ(exit.GetLabel(label), 5);
    EXPECT_EQ(exit.GetAccelerator(accelerator), 0);
    // The string still held "Ctrl+O" from the item before, so this also shows that an item without
    // a shortcut clears it.
    EXPECT_TRUE(accelerator.isEmpty());

    const CFlatMenuItem tabs(f.menu, 2, true);
    EXPECT_EQ(tabs.Action(), two);
    tabs.GetAccelerator(accelerator);
    // Only the first tab divides the text; the second stays inside the accelerator.
    EXPECT_EQ(accelerator, "B\tC");

    const CFlatMenuItem separator(f.menu, 3, true);
    EXPECT_TRUE(separator.IsSeparator());
    EXPECT_EQ(separator.GetLabel(label), 0);
    // A position past the end gives an item without an action, and reading its label gives 0
    // instead of failing.
    const CFlatMenuItem missing(f.menu, 99, true);
    EXPECT_EQ(missing.Action(), nullptr);
    EXPECT_EQ(missing.GetLabel(label), 0);
}

TEST(FlatMenuItem, MeasuresWithoutTheFirstAmpersandAndInBoldForTheDefault) {
    FlatMenuFixture f;
    f.AddCommand(101, "&A\tF2");
    // Only the first of the three ampersands is dropped, so the width to expect is that of "R&&D".
    // QFontMetrics gives ampersands no special meaning here and measures both that remain.
    QAction* both = f.AddCommand(102, "R&&&D\tCtrl+D");
    f.menu->addSeparator();
    FlatMenuInitPopup(f.menu, &f.frame);

    // Nothing is painted here: one pixel is enough to give the painter a device and a font to
    // measure with.
    QImage surface(1, 1, QImage::Format_RGB32);
    QPainter dc(&surface);
    dc.setFont(f.menu->font());
    const QFontMetrics regular = dc.fontMetrics();
    const CFlatMenuItem one(f.menu, 101, false);
    EXPECT_EQ(one.MeasureLabel(dc), regular.horizontalAdvance("A"));
    EXPECT_EQ(one.MeasureAccelerator(dc), regular.horizontalAdvance("F2"));
    EXPECT_EQ(CFlatMenuItem(f.menu, 102, false).MeasureLabel(dc), regular.horizontalAdvance("R&&D"));
    EXPECT_EQ(CFlatMenuItem(f.menu, 2, true).MeasureLabel(dc), 0);

    // From here on command 102 is the default item, so both its label and its shortcut are
    // expected in bold widths.
    f.menu->setDefaultAction(both);
    const CFlatMenuItem bold(f.menu, 102, false);
    ASSERT_TRUE(bold.IsDefault());
    QFont boldFont = f.menu->font();
    boldFont.setWeight(QFont::Bold);
    const QFontMetrics heavy(boldFont, &surface);
    EXPECT_EQ(bold.MeasureLabel(dc), heavy.horizontalAdvance("R&&D"));
    EXPECT_EQ(bold.MeasureAccelerator(dc), heavy.horizontalAdvance("Ctrl+D"));
    // Guards the two checks before it: with a font whose bold is no wider than its regular weight,
    // they could not tell the two apart.
    EXPECT_GT(bold.MeasureAccelerator(dc), regular.horizontalAdvance("Ctrl+D"));
    // Measuring in bold changes the font of the caller's painter for a while. If it were not put
    // back, whatever is measured next would come out too wide.
    EXPECT_EQ(dc.font().weight(), QFont::Normal) << "the painter's font is given back";
}

TEST(FlatMenuDrawItem, PaintsAnUnselectedItemOnItsColumnAndTextArea) {
    FlatMenuFixture f;
    QAction* open = f.AddCommand(101, "&Open...\tCtrl+O");
    QAction* save = f.AddCommand(102, "&Save\tCtrl+S", true);
    f.Open();
    const QImage image = f.Grab();
    const QRect item = f.menu->actionGeometry(open);
    ASSERT_EQ(item.height(), FlatMenuMetricsFor(QFontMetrics(f.menu->font()).height()).itemHeight);
    const int w = item.width();

    EXPECT_EQ(Describe(f.PixelOf(image, open, 0, 0)), Describe(FlatMenuFixture::kImageColumn));
    // The image column is 22 pixels wide, x = 0 to 21, and the text area starts at 22. The corners
    // tested at top and bottom show that both reach over the full height of the item.
    EXPECT_EQ(Describe(f.PixelOf(image, open, 21, item.height() - 1)),
              Describe(FlatMenuFixture::kImageColumn));
    EXPECT_EQ(Describe(f.PixelOf(image, open, 22, 0)), Describe(FlatMenuFixture::kTextArea));
    EXPECT_EQ(Describe(f.PixelOf(image, open, w - 1, item.height() - 1)),
              Describe(FlatMenuFixture::kTextArea));

    // The label from x = 30, the shortcut ending 12 pixels inside the right edge.
    const auto [labelFirst, labelLast] = InkColumns(f, image, open, 22, w / 2, FlatMenuFixture::kTextArea);
    EXPECT_GE(labelFirst, 30);
    EXPECT_LE(labelFirst, 31);
    const auto [accelFirst, accelLast] = InkColumns(f, image, open, w / 2, w, FlatMenuFixture::kTextArea);
    // Twelve clear pixels at the right edge are w - 12 to w - 1, so the last ink may be at w - 13.
    // One column more is allowed for, because a letter need not fill its advance width; the
    // label's start at 30 or 31 has the same slack.
    EXPECT_LE(accelLast, w - 13);
    EXPECT_GE(accelLast, w - 14);
    EXPECT_GT(accelFirst, labelLast);

    // The O is underlined: a row of ink under it, across most of its width.
    const int oWidth = QFontMetrics(f.menu->font()).horizontalAdvance(QLatin1Char('O'));
    bool underlined = false;
    // Starts at the font's ascent to pass over most of the letter itself. A row counts as the
    // underline when at most two columns of the O's width are without ink, which the curve at the
    // foot of an O does not reach.
    for (int y = QFontMetrics(f.menu->font()).ascent(); y < item.height() && !underlined; ++y) {
        int run = 0;
        for (int x = 30; x < 30 + oWidth; ++x) {
            run += IsInk(f.PixelOf(image, open, x, y), FlatMenuFixture::kTextArea);
        }
        underlined = run >= oWidth - 2;
    }
    EXPECT_TRUE(underlined);

    // The picture of an unselected item stands at 3, 3.
    constexpr int first = FlatMenuFixture::kBlockFirst + 3;
    constexpr int last = FlatMenuFixture::kBlockLast + 3;
    EXPECT_EQ(Describe(f.PixelOf(image, save, first, first)), Describe(FlatMenuFixture::kPicture));
    EXPECT_EQ(Describe(f.PixelOf(image, save, last, last)), Describe(FlatMenuFixture::kPicture));
    EXPECT_EQ(Describe(f.PixelOf(image, save, last + 1, last + 1)), Describe(FlatMenuFixture::kImageColumn));
    EXPECT_EQ(Describe(f.PixelOf(image, save, first - 1, first)), Describe(FlatMenuFixture::kImageColumn));
}

TEST(FlatMenuDrawItem, PaintsTheSelectedItemInABoxWithItsPictureRaised) {
    FlatMenuFixture f;
    QAction* save = f.AddCommand(102, "&Save\tCtrl+S", true);
    f.AddCommand(103, "Save &As...");
    f.Open();
    const QImage image = f.Grab(save);
    const QRect item = f.menu->actionGeometry(save);
    const int w = item.width();
    const int h = item.height();
    const std::string border = Describe(FlatMenuFixture::kHighlight);
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
        EXPECT_EQ(Describe(f.PixelOf(image, save, corner.x(), corner.y())), border)
            << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(Describe(f.PixelOf(image, save, w / 2, 0)), border);
    // One pixel in from the corner is already the fill, so the border is exactly one pixel thick;
    // the opposite corner is tested the same way.
    EXPECT_EQ(Describe(f.PixelOf(image, save, 1, 1)), Describe(FlatMenuFixture::kSelectedFill));
    EXPECT_EQ(Describe(f.PixelOf(image, save, w - 2, h - 2)), Describe(FlatMenuFixture::kSelectedFill));
    EXPECT_EQ(Describe(f.PixelOf(image, save, 21, 2)), Describe(FlatMenuFixture::kSelectedFill))
        << "no image column under the box";

    // The picture lifted to 2, 2 over its shadow at 4, 4.
    constexpr int first = FlatMenuFixture::kBlockFirst;
    constexpr int last = FlatMenuFixture::kBlockLast;
    EXPECT_EQ(Describe(f.PixelOf(image, save, first + 2, first + 2)), Describe(FlatMenuFixture::kPicture));
    EXPECT_EQ(Describe(f.PixelOf(image, save, last + 2, last + 2)), Describe(FlatMenuFixture::kPicture));
    // The raised block covers 6..11 and its shadow 8..13, so the shadow shows only where the block
    // does not hide it: at 13, 13 below the corner, and at 12, 8 beside the right edge in the
    // shadow's top row. At 14 the fill begins again, and 5 is just left of the block.
    EXPECT_EQ(Describe(f.PixelOf(image, save, last + 4, last + 4)), Describe(FlatMenuFixture::kShadow));
    EXPECT_EQ(Describe(f.PixelOf(image, save, last + 3, first + 4)), Describe(FlatMenuFixture::kShadow));
    EXPECT_EQ(Describe(f.PixelOf(image, save, last + 5, last + 4)), Describe(FlatMenuFixture::kSelectedFill));
    EXPECT_EQ(Describe(f.PixelOf(image, save, first + 1, first + 2)),
              Describe(FlatMenuFixture::kSelectedFill));
}

TEST(FlatMenuDrawItem, PaintsADisabledItemGreyWithOnlyASilhouette) {
    FlatMenuFixture f;
    QAction* save = f.AddCommand(102, "&Save\tCtrl+S", true);
    save->setEnabled(false);
    f.AddCommand(103, "Save &As...");
    f.Open();
    // These two are worked out from the face colour with AdjustColor, as the fixture has no
    // constant for them.
    const ColorRef disabledFill = AdjustColor(FlatMenuFixture::kFace, 73, 0);
    const ColorRef silhouette = AdjustColor(FlatMenuFixture::kFace, -27, 0);
    constexpr int first = FlatMenuFixture::kBlockFirst + 3;
    constexpr int last = FlatMenuFixture::kBlockLast + 3;

    // The cursor changes only what lies behind a disabled item: it gets the same border as an
    // enabled one, but a fill of its own. The picture is neither raised nor given its colours.
    for (const bool selected : {false, true}) {
        const QImage image = f.Grab(selected ? save : nullptr);
        SCOPED_TRACE(selected ? "under the cursor" : "not under the cursor");
        const ColorRef background = selected ? disabledFill : FlatMenuFixture::kImageColumn;
        if (selected) {
            EXPECT_EQ(Describe(f.PixelOf(image, save, 0, 0)), Describe(FlatMenuFixture::kHighlight));
            EXPECT_EQ(Describe(f.PixelOf(image, save, 1, 1)), Describe(disabledFill));
        }
        // Only the grey silhouette, at 3, 3 either way.
        EXPECT_EQ(Describe(f.PixelOf(image, save, first, first)), Describe(silhouette));
        EXPECT_EQ(Describe(f.PixelOf(image, save, last, last)), Describe(silhouette));
        EXPECT_EQ(Describe(f.PixelOf(image, save, last + 1, last + 1)), Describe(background));
        EXPECT_EQ(Describe(f.PixelOf(image, save, first - 1, first - 1)), Describe(background));
        // The block is the only thing in the fixture with the picture's colour, so a single such
        // pixel would mean that the picture was painted in place of its silhouette.
        EXPECT_EQ(CountColour(f, image, save, FlatMenuFixture::kPicture), 0);
        // Grey text, nothing in the enabled text colour.
        EXPECT_GT(CountColour(f, image, save, FlatMenuFixture::kSeparator), 0);
        EXPECT_EQ(CountColour(f, image, save, FlatMenuFixture::kText), 0);
    }
}

TEST(FlatMenuDrawItem, PaintsCheckBoxesWithAMarkOrThePicture) {
    FlatMenuFixture f;
    // One checked item without a picture and one with, so that each loop below sees both contents
    // of the box: the mark and the picture.
    QAction* toolbar = f.AddCommand(104, "&Toolbar");
    toolbar->setCheckable(true);
    toolbar->setChecked(true);
    QAction* save = f.AddCommand(102, "&Save", true);
    save->setCheckable(true);
    save->setChecked(true);
    f.Open();
    const int h = f.menu->actionGeometry(toolbar).height();

    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "under the cursor" : "not under the cursor");
        // A selected row is itself filled with kSelectedFill, the colour the box has at rest, so
        // under the cursor the box turns to a darker one and still stands out.
        const ColorRef fill = selected ? FlatMenuFixture::kCheckFillSelected : FlatMenuFixture::kSelectedFill;
        for (QAction* item : {toolbar, save}) {
            // Each pass takes a fresh grab, as only one item at a time can be under the cursor.
            const QImage image = f.Grab(selected ? item : nullptr);
            const std::string border = Describe(FlatMenuFixture::kHighlight);
            // The frame runs from 1, 1 to 19, h - 2 and the fill inside it from 2, 2 to 18, h - 3.
            // Column 20 is outside the box but still in the image column, whose own colour shows
            // there only while the item is not selected.
            EXPECT_EQ(Describe(f.PixelOf(image, item, 1, 1)), border);
            EXPECT_EQ(Describe(f.PixelOf(image, item, 19, 1)), border);
            EXPECT_EQ(Describe(f.PixelOf(image, item, 1, h - 2)), border);
            EXPECT_EQ(Describe(f.PixelOf(image, item, 19, h - 2)), border);
            EXPECT_EQ(Describe(f.PixelOf(image, item, 2, 2)), Describe(fill));
            EXPECT_EQ(Describe(f.PixelOf(image, item, 18, h - 3)), Describe(fill));
            if (!selected) {
                EXPECT_EQ(Describe(f.PixelOf(image, item, 20, 2)), Describe(FlatMenuFixture::kImageColumn));
            }
        }
        // Without a picture the mark, in the text colour; its lower left stroke starts at 7, 8.
        const QImage marked = f.Grab(selected ? toolbar : nullptr);
        // Three pixels pin down the mark: where its left stroke starts, a point on the right
        // stroke higher up at 13, 6, and the pixel above the start, which must still be fill.
        EXPECT_EQ(Describe(f.PixelOf(marked, toolbar, 7, 8)), Describe(FlatMenuFixture::kText));
        EXPECT_EQ(Describe(f.PixelOf(marked, toolbar, 13, 6)), Describe(FlatMenuFixture::kText));
        EXPECT_EQ(Describe(f.PixelOf(marked, toolbar, 7, 7)), Describe(fill));
        // With one, the picture unmoved in the box, no shadow even under the cursor.
        const QImage pictured = f.Grab(selected ? save : nullptr);
        constexpr int first = FlatMenuFixture::kBlockFirst + 3;
        constexpr int last = FlatMenuFixture::kBlockLast + 3;
        EXPECT_EQ(Describe(f.PixelOf(pictured, save, first, first)), Describe(FlatMenuFixture::kPicture));
        EXPECT_EQ(Describe(f.PixelOf(pictured, save, last, last)), Describe(FlatMenuFixture::kPicture));
        // The block covers 7..12 as in an unselected item, and pixel 13 is the box's fill. A
        // picture raised as in an unchecked selected item would leave 12, 12 uncovered and bring
        // the shadow's colour in.
        EXPECT_EQ(Describe(f.PixelOf(pictured, save, last + 1, last + 1)), Describe(fill));
        EXPECT_EQ(CountColour(f, pictured, save, FlatMenuFixture::kShadow), 0);
        EXPECT_GT(CountColour(f, pictured, save, FlatMenuFixture::kText), 0) << "the label is there";
    }
}

TEST(FlatMenuDrawItem, PaintsTheDefaultItemInBold) {
    FlatMenuFixture f;
    // Both items have the same text, so a difference in ink can only come from the weight.
    QAction* regular = f.AddCommand(101, "Zandro\tCtrl+Z");
    QAction* bold = f.AddCommand(102, "Zandro\tCtrl+Z");
    f.menu->setDefaultAction(bold);
    f.Open();
    const QImage image = f.Grab();
    const int w = f.menu->actionGeometry(regular).width();
    // Bold strokes are thicker, so more of their pixels have the full text colour.
    EXPECT_GT(CountColour(f, image, bold, FlatMenuFixture::kText),
              CountColour(f, image, regular, FlatMenuFixture::kText));
    const auto [regularFirst, regularLast] = InkColumns(f, image, regular, 22, w, FlatMenuFixture::kTextArea);
    const auto [boldFirst, boldLast] = InkColumns(f, image, bold, 22, w, FlatMenuFixture::kTextArea);
    EXPECT_EQ(boldLast, regularLast) << "the shortcut still ends at the same place";
    // The columns were measured in bold: the widest label is the default item's.
    QFont boldFont = f.menu->font();
    boldFont.setWeight(QFont::Bold);
    const QFontMetrics heavy(boldFont);
    // The item is as wide as both bold texts together with 54 pixels of layout around them. The
    // width was read from the regular item, so the default item has widened the whole menu.
    EXPECT_EQ(w, heavy.horizontalAdvance("Zandro") + heavy.horizontalAdvance("Ctrl+Z") + 42 + 12);
}

TEST(FlatMenuDrawItem, PaintsTheSeparatorLine) {
    FlatMenuFixture f;
    f.AddCommand(101, "&Open...\tCtrl+O");
    QAction* separator = f.menu->addSeparator();
    f.AddCommand(102, "E&xit");
    f.Open();
    const QImage image = f.Grab();
    const QRect item = f.menu->actionGeometry(separator);
    ASSERT_EQ(item.height(), FlatMenuMetricsFor(QFontMetrics(f.menu->font()).height()).separatorHeight);
    const int mid = item.height() / 2;
    const int w = item.width();
    // The line starts at x = 30, where labels do, and ends at w - 2, one pixel short of the right
    // edge; its neighbours at 29 and w - 1 still show the text area.
    EXPECT_EQ(Describe(f.PixelOf(image, separator, 30, mid)), Describe(FlatMenuFixture::kSeparator));
    EXPECT_EQ(Describe(f.PixelOf(image, separator, w - 2, mid)), Describe(FlatMenuFixture::kSeparator));
    EXPECT_EQ(Describe(f.PixelOf(image, separator, 29, mid)), Describe(FlatMenuFixture::kTextArea));
    EXPECT_EQ(Describe(f.PixelOf(image, separator, w - 1, mid)), Describe(FlatMenuFixture::kTextArea));
    EXPECT_EQ(Describe(f.PixelOf(image, separator, 10, mid)), Describe(FlatMenuFixture::kImageColumn));
    // From 30 to w - 2 there are w - 31 pixels: an item 150 wide has 119. An exact count over the
    // whole item shows that the line is one pixel high and that nothing else has its colour.
    EXPECT_EQ(CountColour(f, image, separator, FlatMenuFixture::kSeparator), w - 31);
}

TEST(FlatMenuDrawItem, AnItemWithoutTextShowsOnlyItsBackground) {
    // The menu was never opened, so its item's text was never taken over.
    FlatMenuFixture f;
    // The command has a label, a shortcut and a picture, so each of them could show up if the
    // missing text did not stop it.
    QAction* action = f.AddCommand(4242, "&Orphan\tCtrl+P", true);
    // FlatMenuTextMap is reached without naming a menu, so texts taken over elsewhere could be in
    // it. No other test here uses the id 4242, and this makes sure of it before anything is
    // painted.
    ASSERT_FALSE(FlatMenuTextMap().contains(4242));
    const QRect rect(0, 0, 150, 20);
    for (const bool selected : {false, true}) {
        QImage image(150, 20, QImage::Format_RGB32);
        // Magenta is none of the expected colours, so a pixel the painting skips counts as wrong.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        FlatMenuDrawRecord record;
        record.dc = &painter;
        record.itemRect = rect;
        record.menu = f.menu;
        record.itemId = FlatMenuItemId(action);
        record.selected = selected;
        FlatMenuDrawItem(record);
        // The painter has to let go of the image before its pixels are read.
        painter.end();
        int other = 0;
        for (int y = 0; y < rect.height(); ++y) {
            for (int x = 0; x < rect.width(); ++x) {
                const ColorRef colour = ToColorRef(QColor(image.pixel(x, y)));
                // The selected item is a one-pixel border around a plain fill; the unselected one
                // is split at x = 22 into image column and text area.
                const bool edge = x == 0 || y == 0 || x == rect.width() - 1 || y == rect.height() - 1;
                const ColorRef expected =
                    selected ? (edge ? FlatMenuFixture::kHighlight : FlatMenuFixture::kSelectedFill)
                    : x < 22 ? FlatMenuFixture::kImageColumn
                             : FlatMenuFixture::kTextArea;
                // Adds up the wrong pixels, so that a failure gives one number and not up to 3000
                // messages for 150 x 20 pixels.
                other += colour != expected;
            }
        }
        EXPECT_EQ(other, 0) << (selected ? "selected" : "not selected");
    }
}

TEST(FlatMenuDrawItem, PaintsAtTheItemsOwnPlace) {
    // Drawn into a larger surface, the item keeps to its rectangle and its offsets count from
    // its own edges.
    FlatMenuFixture f;
    QAction* save = f.AddCommand(102, "&Save\tCtrl+S", true);
    // Takes the texts over without opening the menu, as the item is painted into the image by
    // hand. The record leaves selected at its default, and the colours expected below are those of
    // an item not under the cursor.
    FlatMenuInitPopup(f.menu, &f.frame);
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    FlatMenuDrawRecord record;
    record.dc = &painter;
    record.itemRect = QRect(40, 30, 160, 20);
    record.menu = f.menu;
    record.itemId = FlatMenuItemId(save);
    FlatMenuDrawItem(record);
    painter.end();
    // The rectangle covers x 40 to 199 and y 30 to 49, so these four pixels are the nearest
    // outside it on each side and must keep the magenta.
    EXPECT_EQ(image.pixel(39, 35), QColor(Qt::magenta).rgb());
    EXPECT_EQ(image.pixel(200, 35), QColor(Qt::magenta).rgb());
    EXPECT_EQ(image.pixel(45, 29), QColor(Qt::magenta).rgb());
    EXPECT_EQ(image.pixel(45, 50), QColor(Qt::magenta).rgb());
    EXPECT_EQ(Describe(ToColorRef(QColor(image.pixel(40 + 21, 30)))),
              Describe(FlatMenuFixture::kImageColumn));
    EXPECT_EQ(Describe(ToColorRef(QColor(image.pixel(40 + 22, 30)))), Describe(FlatMenuFixture::kTextArea));
    // The picture stands 3 pixels in and its block another 4, so the block starts at 7, 7 from the
    // item's corner: 47, 37 in the image.
    EXPECT_EQ(Describe(ToColorRef(QColor(image.pixel(40 + 7, 30 + 7)))), Describe(FlatMenuFixture::kPicture));
}

} // namespace
} // namespace korvel
