/*
 * Draws the brand mark followed by a wordmark in two weights and colours, all scaled from one size
 * number. sizeHint() and paintEvent() each compute the mark and the gap from the same factors,
 * 1.75 and 0.6, so these must change together or the words no longer fit the fixed size.
 */
#include "design/pbx_logo.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_resources.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace halvestra {

namespace {

// Letters are tightened in proportion to the size: at 20 the spacing is -0.7.
PbxTextStyle wordStyle(int size, int weight, const QColor &color)
{
    PbxTextStyle s;
    s.size = size;
    s.weight = weight;
    s.letterSpacing = -0.035 * size;
    s.height = 1.0;
    s.color = color;
    return s;
}

} // namespace

PbxLogo::PbxLogo(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    // The product name reads the same in every language.
    setAccessibleName(lookupAppLocalizations(u"en").appTitle());
    setPbxAccessibleRole(this, PbxAccessibleRole::image);
    setFixedSize(sizeHint());
}

QString PbxLogo::firstRun()
{
    return QStringLiteral("HALVE ");
}

QString PbxLogo::secondRun()
{
    return QStringLiteral("STRA");
}

QSize PbxLogo::sizeHint() const
{
    // At size 20 the mark is 35 square and the gap 12. Rounding up keeps the last fraction of a
    // pixel from being cut off.
    const qreal mark = 1.75 * m_size;
    const qreal words = pbxTextWidth(firstRun(), wordStyle(m_size, 700, Qt::white)) +
                        pbxTextWidth(secondRun(), wordStyle(m_size, 500, Qt::white));
    return QSize(int(std::ceil(mark + 0.6 * m_size + words)), int(std::ceil(mark)));
}

void PbxLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    const qreal mark = 1.75 * m_size;
    // Has to run before the pixmap below, which is loaded once and kept: a failed first load would
    // leave it empty for good.
    ensurePbxResources();
    static const QPixmap image(QStringLiteral(":/assets/brand/halvestra-mark.png"));
    painter.drawPixmap(QRectF(0, 0, mark, mark), image, QRectF(image.rect()));
    qreal x = mark + 0.6 * m_size;
    const PbxTextStyle first = wordStyle(m_size, 700, c.onBrand);
    const PbxTextStyle second = wordStyle(m_size, 500, c.onBrandMuted);
    // Includes the first run's trailing space, so the second run starts right after it.
    const qreal w1 = pbxTextWidth(firstRun(), first);
    paintPbxLine(painter, QRectF(x, 0, w1 + 1, mark), firstRun(), first);
    paintPbxLine(painter, QRectF(x + w1, 0, width() - x - w1, mark), secondRun(), second);
}

} // namespace halvestra
