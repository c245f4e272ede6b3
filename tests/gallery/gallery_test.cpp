#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_snack.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "gallery/pbx_gallery.h"

#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>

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

namespace {

int leftIn(const QWidget *widget, const QWidget *frame)
{
    return widget->mapTo(frame, QPoint(0, 0)).x();
}

// Where the painted divider line starts and ends, read from a picture of the frame.
std::pair<int, int> paintedSpan(QWidget *frame, const QWidget *divider)
{
    const QImage image = frame->grab().toImage();
    const int y = divider->mapTo(frame, QPoint(0, 0)).y();
    const QRgb border = pbxColorsOf(frame).border.rgb();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != border)
            continue;
        if (first < 0)
            first = x;
        last = x;
    }
    return {first, last};
}

} // namespace

// A layout's default margin must not push a dialog's content further in than its form allows.
TEST(PbxGalleryTest, DialogContentSitsAtTheInsetsOfItsForm)
{
    QTemporaryDir dir;
    QStringList measured;
    const bool written = writePbxDialogScreenshots(dir.path(), [&](const PbxDialogShot &shot) {
        // The desktop option list is the anchored menu, which is no dialog.
        if (!shot.phone && shot.form == u"options")
            return;
        const QString name =
            shot.form + QString::fromUtf16(shot.phone ? u" (phone)" : u" (desktop)");
        measured << name;
        QWidget *frame = shot.route->content();
        ASSERT_NE(frame, nullptr) << name.toStdString();
        const int inset = shot.phone ? 20 : 24;
        int textLeft = frame->width();
        for (const PbxText *text : frame->findChildren<PbxText *>())
            if (text->isVisible())
                textLeft = std::min(textLeft, leftIn(text, frame));
        EXPECT_EQ(textLeft, inset) << name.toStdString();

        // Option sheet rows reach the sheet's sides.
        for (const QWidget *row :
             frame->findChildren<QWidget *>(QStringLiteral("pbx-option-row"))) {
            EXPECT_EQ(leftIn(row, frame), 0) << name.toStdString();
            EXPECT_EQ(row->width(), frame->width()) << name.toStdString();
        }
        // Action rows: the whole sheet on a phone, inset 12 in the desktop list.
        const int rowInset = shot.phone ? 0 : 12;
        for (const QWidget *row :
             frame->findChildren<QWidget *>(QStringLiteral("pbx-action-row"))) {
            EXPECT_EQ(leftIn(row, frame), rowInset) << name.toStdString();
            EXPECT_EQ(row->width(), frame->width() - 2 * rowInset) << name.toStdString();
        }
        // The line between ordinary and destructive actions.
        if (shot.form == u"actions") {
            const QList<QWidget *> dividers =
                frame->findChildren<QWidget *>(QStringLiteral("pbx-divider"));
            ASSERT_FALSE(dividers.isEmpty()) << name.toStdString();
            const auto [first, last] = paintedSpan(frame, dividers.last());
            EXPECT_EQ(first, inset) << name.toStdString();
            EXPECT_EQ(last, frame->width() - 1 - inset) << name.toStdString();
        }
    });
    ASSERT_TRUE(written);
    // Both themes show each form once.
    EXPECT_EQ(measured.size(), 2 * 7);
}
