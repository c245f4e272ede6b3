// Tabular figures are Geist's own tabular glyphs: measured glyph by glyph in every embedded weight,
// and photographed beside the proportional figures under build/test-artifacts/design/.
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const QString digits = QStringLiteral("0123456789");

PbxTextStyle proportional(PbxTextStyle style)
{
    style.tabularFigures = false;
    return style;
}

QList<qreal> advancesOf(const QRawFont &font, const QString &text)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    QList<qreal> out;
    for (const QPointF &advance : font.advancesForGlyphIndexes(glyphs))
        out.append(advance.x());
    return out;
}

} // namespace

TEST(PbxTabularFiguresTest, EveryDigitHasOneAdvanceAndOneIsItsOwnTabularGlyph)
{
    ASSERT_TRUE(loadPbxFonts());
    for (const int weight : {400, 500, 600, 700}) {
        SCOPED_TRACE(weight);
        const PbxTextStyle style = PbxTheme::light().text.bodyMedium.withWeight(weight);
        ASSERT_TRUE(style.tabularFigures);
        const QRawFont tabular = QRawFont::fromFont(style.font());
        const QRawFont plain = QRawFont::fromFont(proportional(style).font());
        EXPECT_EQ(tabular.familyName(), pbxTabularFamily());
        EXPECT_EQ(plain.familyName(), pbxSansFamily());

        const QList<qreal> advances = advancesOf(tabular, digits);
        ASSERT_EQ(advances.size(), 10);
        for (const qreal advance : advances)
            EXPECT_DOUBLE_EQ(advance, advances.first());
        // The proportional "1" is narrower; the tabular one is a glyph of its own (the derived
        // face keeps the glyph order, so another index is another glyph), drawn for its advance.
        const quint32 tabularOne = tabular.glyphIndexesForString(QStringLiteral("1")).value(0);
        const quint32 plainOne = plain.glyphIndexesForString(QStringLiteral("1")).value(0);
        EXPECT_LT(advancesOf(plain, QStringLiteral("1")).value(0), advances.first() - 1);
        EXPECT_NE(tabularOne, plainOne);
        EXPECT_LE(tabular.pathForGlyph(tabularOne).boundingRect().right(), advances.first());
        EXPECT_EQ(tabular.glyphIndexesForString(QStringLiteral("a")),
                  plain.glyphIndexesForString(QStringLiteral("a")));

        // Laid out, a run of figures is the sum of the glyphs' own advances: nothing is padded.
        EXPECT_NEAR(pbxTextWidth(QStringLiteral("101"), style), 3 * advances.first(), 0.05);
        EXPECT_NEAR(pbxTextWidth(QStringLiteral("1"), style), advances.first(), 0.05);
    }
}

TEST(PbxTabularFiguresTest, PhotographBesideProportionalFigures)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/design");
    QDir().mkpath(dir);
    const PbxTheme &theme = PbxTheme::light();
    const QStringList samples{QStringLiteral("101"), QStringLiteral("11:11"),
                              QStringLiteral("1 000"), QStringLiteral("Up to 10 people")};
    QImage image(560, 40 * int(samples.size()) + 40, QImage::Format_RGB32);
    image.fill(theme.colors.background);
    QPainter painter(&image);
    const PbxTextStyle style = theme.text.titleMedium;
    paintPbxLine(painter, QRectF(16, 4, 260, 32), QStringLiteral("tabular"), theme.text.labelSmall);
    paintPbxLine(painter, QRectF(290, 4, 260, 32), QStringLiteral("proportional"),
                 theme.text.labelSmall);
    for (int i = 0; i < samples.size(); ++i) {
        const qreal y = 40 + 40 * i;
        paintPbxLine(painter, QRectF(16, y, 260, 32), samples[i], style);
        paintPbxLine(painter, QRectF(290, y, 260, 32), samples[i], proportional(style));
    }
    painter.end();
    EXPECT_TRUE(image.save(dir + QStringLiteral("/tabular-figures.png")));
}
