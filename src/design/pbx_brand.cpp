/*
 * Draws a stepped activity spinner and a logo, and assembles an inline notice from an icon and a
 * text. The spinner's animation only supplies a step number, which paintEvent turns into spoke
 * opacities. The logo measures and paints its words through the same wordStyle, so the fixed size
 * fits what is drawn. The notice sends its first and later contents through setNotice.
 */
#include "design/pbx_brand.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_resources.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace halvestra {

PbxSpinner::PbxSpinner(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setFixedSize(24, 24);
    m_turn->setStartValue(0);
    // One turn has eight steps in 1000 ms, 125 ms each; integer end points make the value jump
    // from spoke to spoke.
    m_turn->setEndValue(8);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

void PbxSpinner::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QColor PbxSpinner::color() const
{
    return m_color.value_or(pbxColorsOf(this).textMuted);
}

// The animation runs just while the widget is shown, so a hidden spinner costs no ticks or
// repaints.
void PbxSpinner::showEvent(QShowEvent *)
{
    m_turn->start();
}

void PbxSpinner::hideEvent(QHideEvent *)
{
    m_turn->stop();
}

void PbxSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(12, 12);
    // The end value 8 is the same position as 0.
    const int head = m_turn->currentValue().toInt() % 8;
    const QColor base = color();
    for (int i = 0; i < 8; ++i) {
        // The leading spoke is solid, the ones behind it fade.
        const int age = (head - i + 8) % 8;
        QColor c = base;
        // With head 2, spoke 1 has age 1 and 90 percent of the base alpha, while spoke 3, the
        // oldest at 7, has 30 percent.
        c.setAlphaF(base.alphaF() * (1.0 - age * 0.1));
        painter.save();
        painter.rotate(i * 45);
        painter.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -6), QPointF(0, -11));
        painter.restore();
    }
}

PbxLogo::PbxLogo(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setAccessibleName(QStringLiteral("Halvestra"));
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

namespace {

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

QSize PbxLogo::sizeHint() const
{
    const qreal mark = 1.75 * m_size;
    // Colour does not affect the width, so white will do here. For size 20 the words start at 35 +
    // 12 = 47.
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
    // The static pixmap loads once, on the first paint, so the resources must be registered before
    // it.
    ensurePbxResources();
    static const QPixmap image(QStringLiteral(":/assets/brand/halvestra-mark.png"));
    painter.drawPixmap(QRectF(0, 0, mark, mark), image, QRectF(image.rect()));
    qreal x = mark + 0.6 * m_size;
    const PbxTextStyle first = wordStyle(m_size, 700, c.onBrand);
    const PbxTextStyle second = wordStyle(m_size, 500, c.onBrandMuted);
    const qreal w1 = pbxTextWidth(firstRun(), first);
    // The rectangle is 1 wider than the measured run, but the second run still starts at x + w1,
    // so the slack does not shift it.
    paintPbxLine(painter, QRectF(x, 0, w1 + 1, mark), firstRun(), first);
    paintPbxLine(painter, QRectF(x + w1, 0, width() - x - w1, mark), secondRun(), second);
}

Notice::Notice(const QString &text, bool isError, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_error(isError)
    , m_view(new PbxText(text))
    , m_icon(new PbxIcon(0, 18, {}))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_view, 1);
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    // m_text and m_error already hold these values, so this call fills in the icon, text and name
    // without announcing a change.
    setNotice(text, isError);
}

char32_t Notice::glyph() const
{
    return m_error ? lucide::circleExclamation : lucide::info;
}

void Notice::setNotice(const QString &text, bool isError)
{
    const bool changed = text != m_text || isError != m_error;
    m_text = text;
    m_error = isError;
    m_icon->setGlyph(glyph());
    auto color = [isError](const PbxTheme &t) {
        return isError ? t.colors.danger : t.colors.textMuted;
    };
    m_icon->setColorFn(color);
    m_view->setText(text);
    m_view->setStyleFn(
        [color](const PbxTheme &t) { return t.text.bodyMedium.withColor(color(t)); });
    // Set before the announcement, so the change is reported with the new name in place.
    setAccessibleName(text);
    if (changed)
        announcePbxChange(this);
}

} // namespace halvestra
