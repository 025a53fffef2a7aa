/*
 * Checks that icons made on demand cannot be told from icons made at once. ExpectSameIcon compares
 * a lazy icon with an ordinary one by sizes, pixels and painting; the engine tests use it on a
 * made-up two-size icon and the style test on real standard icons. The last test replaces the
 * style of the whole application, and nothing here puts the old one back.
 */
#include <memory>
#include <utility>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include "menus/FlatMenuStyle.h"
#include "widgets/LazyIconEngine.h"
#include "widgets/LazyIconStyle.h"

namespace korvel {
namespace {

// Brings both sides to one pixel format, so that a comparison sees only differences in colour and
// alpha.
QImage Pixels(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Two sizes of different colours, as a style's standard icons come in several sizes.
QIcon TwoSizeIcon() {
    QIcon icon;
    for (const auto& [size, colour] : {std::pair{16, Qt::red}, std::pair{32, Qt::blue}}) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        image.setPixel(1, 2, qRgb(0, 255, 0)); // something to tell a scaled copy by
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Asks both icons the same questions and expects equal answers. The requested sizes lie below, on,
// between and above the 16 and 32 pixels of TwoSizeIcon, so both the choice of a source size and
// any scaling are compared.
void ExpectSameIcon(const QIcon& lazy, const QIcon& made) {
    EXPECT_EQ(lazy.isNull(), made.isNull());
    EXPECT_EQ(lazy.availableSizes(), made.availableSizes());
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        for (const int size : {12, 16, 24, 32, 48}) {
            SCOPED_TRACE(testing::Message() << size << " px at " << ratio);
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                const QPixmap got = lazy.pixmap(QSize(size, size), ratio, mode);
                const QPixmap want = made.pixmap(QSize(size, size), ratio, mode);
                EXPECT_EQ(got.size(), want.size());
                EXPECT_EQ(got.devicePixelRatio(), want.devicePixelRatio());
                EXPECT_EQ(Pixels(got), Pixels(want));
            }
            EXPECT_EQ(lazy.actualSize(QSize(size, size)), made.actualSize(QSize(size, size)));
        }
    }
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "painted at " << ratio);
        QImage painted[2];
        for (int i = 0; i < 2; ++i) {
            // The image holds device pixels, 80 x 60 at ratio 2, while the painter below works in
            // logical units, so the same target rectangle fits at both ratios.
            painted[i] = QImage(QSize(40, 30) * ratio, QImage::Format_ARGB32_Premultiplied);
            painted[i].setDevicePixelRatio(ratio);
            painted[i].fill(Qt::transparent);
            QPainter painter(&painted[i]);
            (i == 0 ? lazy : made).paint(&painter, QRect(3, 2, 30, 24));
        }
        EXPECT_EQ(painted[0], painted[1]);
    }
}

TEST(LazyIconEngine, MakesTheIconOnlyWhenFirstUsedAndOnce) {
    int made = 0;
    // The engine's function counts its calls, which shows when the icon is made and how often.
    const QIcon icon(new LazyIconEngine([&made] {
        ++made;
        return TwoSizeIcon();
    }));
    const QIcon copy = icon;
    EXPECT_EQ(made, 0);
    // Asking whether the icon is null needs the real icon, so this is the first use. It goes
    // through the copy, and later calls on either object must not make the icon again.
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(made, 1);
    icon.pixmap(16);
    copy.availableSizes();
    EXPECT_EQ(made, 1);
}

TEST(LazyIconEngine, AnswersAsTheIconItWasMadeInto) {
    ExpectSameIcon(QIcon(new LazyIconEngine(TwoSizeIcon)), TwoSizeIcon());
    // A function may also return an empty icon, and the lazy one must then report itself null as
    // well.
    ExpectSameIcon(QIcon(new LazyIconEngine([] { return QIcon(); })), QIcon());
}

TEST(LazyIconEngine, ACopyThatIsChangedLeavesTheOriginalAsItWas) {
    const QIcon original(new LazyIconEngine(TwoSizeIcon));
    QIcon changed = original;
    QPixmap large(64, 64);
    large.fill(Qt::yellow);
    // Adding a pixmap makes the copy detach from the shared icon data, so the original must still
    // list just its two sizes.
    changed.addPixmap(large);
    EXPECT_EQ(original.availableSizes(), TwoSizeIcon().availableSizes());
    EXPECT_TRUE(changed.availableSizes().contains(QSize(64, 64)));
    EXPECT_EQ(Pixels(changed.pixmap(64)), Pixels(large));
}

TEST(LazyIconStyle, GivesTheStandardIconsOfTheStyleBehindIt) {
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    const LazyIconStyle lazy(QStyleFactory::create(QStringLiteral("Fusion")));
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    QStyleOptionButton button;
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_TitleBarMenuButton, QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarNormalButton,
          QStyle::SP_ArrowBack, QStyle::SP_DialogOkButton}) {
        SCOPED_TRACE(testing::Message() << "standard pixmap " << which);
        // No option, a right-to-left one and one of another option type, since a style may choose
        // its icon by what the option says.
        const QStyleOption* const options[] = {nullptr, &rightToLeft, &button};
        for (const QStyleOption* option : options) {
            ExpectSameIcon(lazy.standardIcon(which, option), plain->standardIcon(which, option));
        }
    }
}

TEST(LazyIconStyle, StandsInFrontOfTheApplicationsStyleOnceAndMenusStillCopyThatStyle) {
    LazyIconStyle::Install();
    const auto* installed = qobject_cast<const LazyIconStyle*>(QApplication::style());
    ASSERT_NE(installed, nullptr);
    // A second call must keep the same object in place rather than wrap the wrapper again.
    LazyIconStyle::Install();
    EXPECT_EQ(QApplication::style(), installed);
    const QString real = installed->baseStyle()->name();
    EXPECT_FALSE(real.isEmpty());
    QMenu menu;
    const CFlatMenuStyle* flat = CFlatMenuStyle::Attach(&menu);
    ASSERT_NE(flat->baseStyle(), nullptr);
    // The menu's style must be based on the real style by name, not on the lazy one in front of
    // it.
    EXPECT_EQ(flat->baseStyle()->name(), real);
}

} // namespace
} // namespace korvel
