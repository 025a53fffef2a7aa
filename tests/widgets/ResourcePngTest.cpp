/*
 * Checks that ReadResourcePng gives the same image as Qt's own loader, and a null image for an
 * unknown path.
 */
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "widgets/ResourcePng.h"

namespace korvel {
namespace {

TEST(ResourcePng, ReadsTheProgramsImagesAsQtWouldAndNothingElse) {
    for (const QString& path :
         {QStringLiteral(":/images/toolbar.png"), QStringLiteral(":/images/korvel-256.png")}) {
        SCOPED_TRACE(path.toStdString());
        const QImage image = ReadResourcePng(path);
        // Two null images compare equal, so without this check a missing resource would pass.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image, QImage(path));
    }
    EXPECT_TRUE(ReadResourcePng(QStringLiteral(":/images/no-such-image.png")).isNull());
}

} // namespace
} // namespace korvel
