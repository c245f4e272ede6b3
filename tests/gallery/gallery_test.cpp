#include "gallery/pbx_gallery.h"

#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

TEST(PbxGalleryTest, ScreenshotsOfBothThemes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writePbxGalleryScreenshots(dir.path()));
    for (const char *name : {"gallery-light.png", "gallery-dark.png"}) {
        QImage image(dir.path() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_GE(image.width(), 900);
        EXPECT_GE(image.height(), 900);
        // Not a blank page: many distinct colours were painted.
        QSet<QRgb> colors;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colors.insert(image.pixel(x, y));
        EXPECT_GT(colors.size(), 50) << name;
    }
    ASSERT_TRUE(writePbxDialogScreenshots(dir.path()));
    for (const char *name : {"dialogs-light-desktop.png", "dialogs-dark-desktop.png",
                             "dialogs-light-phone.png", "dialogs-dark-phone.png"}) {
        QImage image(dir.path() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_GE(image.width(), 780) << name;
        QSet<QRgb> colors;
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5)
                colors.insert(image.pixel(x, y));
        EXPECT_GT(colors.size(), 50) << name;
    }
    // Every dialog went away after its picture.
    EXPECT_FALSE(qEnvironmentVariableIsSet("HALVESTRA_OS"));
    if (qEnvironmentVariableIsSet("HALVESTRA_GALLERY_DIR")) {
        writePbxGalleryScreenshots(qEnvironmentVariable("HALVESTRA_GALLERY_DIR"));
        writePbxDialogScreenshots(qEnvironmentVariable("HALVESTRA_GALLERY_DIR"));
    }
}
