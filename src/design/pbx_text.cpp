/*
 * Measures and paints styled text. PbxTextBlock does the work on plain values: layout breaks the
 * spans into lines, the height and line queries read its result, and paint places those lines in a
 * rectangle. PbxText wraps a block as a widget, and paintPbxLine and pbxTextWidth use a temporary
 * block for callers that paint by themselves. A PbxText may take its style or spans from functions
 * of the theme; sync runs these again before measuring and painting, so a theme change is picked
 * up.
 */
#include "design/pbx_text.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace halvestra {

namespace {

// Turns spans into ranges over their joined text, the same string plainText builds. For "Call "
// followed by a bold "now" there is one range, start 5 and length 3; plain spans get none but
// still move the start on.
QList<QTextLayout::FormatRange> formatsFor(const QList<PbxTextSpan> &spans)
{
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const PbxTextSpan &span : spans) {
        if (span.weight || span.color) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = int(span.text.size());
            if (span.weight)
                range.format.setFontWeight(*span.weight);
            if (span.color)
                range.format.setForeground(*span.color);
            formats.append(range);
        }
        start += int(span.text.size());
    }
    return formats;
}

} // namespace

// The result of one layout pass. lines counts the lines within the limit, and cut says that the
// text did not fit.
struct PbxTextBlock::Laid
{
    std::unique_ptr<QTextLayout> layout;
    qreal lineHeight = 0;
    int lines = 0;
    bool cut = false;
    qreal scale = 1;
};

QString PbxTextBlock::plainText() const
{
    QString text;
    for (const PbxTextSpan &span : m_spans)
        text += span.text;
    return text;
}

void PbxTextBlock::setSpans(QList<PbxTextSpan> spans)
{
    m_spans = std::move(spans);
}

PbxTextBlock::Laid PbxTextBlock::layout(qreal width, qreal scale) const
{
    Laid laid;
    laid.scale = scale;
    const QString text = plainText();
    PbxTextStyle style = m_style;
    // Letter spacing shrinks with the size, or the scaled line would come out wider than planned.
    if (scale != 1) {
        style.size *= scale;
        style.letterSpacing *= scale;
    }
    QFont font = style.font();
    laid.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(m_maxLines == 1 ? QTextOption::NoWrap
                                       : QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    laid.layout->setFormats(formatsFor(m_spans));
    laid.lineHeight = style.lineHeight();
    laid.layout->beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = laid.layout->createLine();
        if (!line.isValid())
            break;
        // A limit of 0 or less means no limit.
        if (m_maxLines > 0 && laid.lines == m_maxLines) {
            laid.cut = true;
            break;
        }
        // Without a usable width the line is practically unbounded.
        line.setLineWidth(width > 0 ? width : 1e6);
        const qreal glyphs = line.ascent() + line.descent();
        // Centres the glyphs in the line height. With a height of 20 and 17 px of ascent plus
        // descent, the first line sits at 1.5 and the second at 21.5.
        line.setPosition(QPointF(0, y + (laid.lineHeight - glyphs) / 2));
        y += laid.lineHeight;
        ++laid.lines;
    }
    laid.layout->endLayout();
    // A line that may not wrap never yields a second one, so overflow shows only in its natural
    // width. The half pixel absorbs rounding.
    if (m_maxLines == 1 && laid.layout->lineCount() == 1 &&
        laid.layout->lineAt(0).naturalTextWidth() > width + 0.5)
        laid.cut = true;
    return laid;
}

qreal PbxTextBlock::naturalWidth() const
{
    QTextLayout layout(plainText(), m_style.font());
    // Weights change the advance of the glyphs, so the spans' formats must be part of the
    // measurement.
    layout.setFormats(formatsFor(m_spans));
    layout.beginLayout();
    qreal width = 0;
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        // One column more than the text has, so the line is limited by no width.
        line.setNumColumns(int(plainText().size()) + 1);
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}

int PbxTextBlock::lineCount(qreal width) const
{
    return layout(width).lines;
}

qreal PbxTextBlock::heightForWidth(qreal width) const
{
    const Laid laid = layout(width);
    // Reserves at least one line height.
    return std::max(1, laid.lines) * laid.lineHeight;
}

// Distance from the top of the first line to its baseline, by the same centring as in layout:
// height 20, ascent 13 and descent 4 give 1.5 + 13 = 14.5.
qreal PbxTextBlock::firstBaseline() const
{
    QFontMetricsF m(m_style.font());
    return (m_style.lineHeight() - (m.ascent() + m.descent())) / 2 + m.ascent();
}

void PbxTextBlock::paint(QPainter &painter, const QRectF &rect) const
{
    qreal scale = 1;
    if (m_scaleDown) {
        const qreal natural = naturalWidth();
        // Text is only ever made smaller: 200 px of text in a 150 px rectangle gets scale 0.75,
        // and text that fits keeps 1.
        if (natural > rect.width() && natural > 0)
            scale = rect.width() / natural;
    }
    Laid laid = layout(rect.width(), scale);
    painter.save();
    painter.setPen(m_style.color);
    const qreal total = std::max(1, laid.lines) * laid.lineHeight;
    qreal top = rect.top();
    if (m_alignment & Qt::AlignVCenter)
        top += (rect.height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top += rect.height() - total;
    for (int i = 0; i < laid.layout->lineCount(); ++i) {
        QTextLine line = laid.layout->lineAt(i);
        const bool last = i == laid.layout->lineCount() - 1;
        qreal x = rect.left();
        // Capped at the rectangle's width, so an overflowing line starts at the left edge instead
        // of before it.
        const qreal w = std::min(line.naturalTextWidth(), rect.width());
        if (m_alignment & Qt::AlignHCenter)
            x += (rect.width() - w) / 2;
        else if (m_alignment & Qt::AlignRight)
            x += rect.width() - w;
        if (last && laid.cut) {
            // The last visible line is cut with an ellipsis.
            const QString rest = plainText().mid(line.textStart());
            PbxTextStyle style = m_style;
            style.size *= scale;
            QFontMetricsF m(style.font());
            const QString elided = m.elidedText(rest.simplified(), Qt::ElideRight, rect.width());
            const qreal baseline = top + line.y() + line.ascent();
            QFont font = style.font();
            // The elided string is drawn in a single font without the span formats, so the first
            // span's weight stands for the whole line.
            if (!m_spans.isEmpty() && m_spans.first().weight)
                font.setWeight(QFont::Weight(*m_spans.first().weight));
            painter.setFont(font);
            painter.drawText(QPointF(x, baseline), elided);
            break;
        }
        // The line adds its own stored position, so only the block's top is passed for y.
        line.draw(&painter, QPointF(x - line.x(), top));
    }
    painter.restore();
}

void paintPbxLine(QPainter &painter, const QRectF &rect, const QString &text,
                  const PbxTextStyle &style, Qt::Alignment alignment)
{
    PbxTextBlock block;
    block.setText(text);
    block.setStyle(style);
    block.setMaxLines(1);
    // Callers give the horizontal alignment; the line is centred vertically in the rectangle.
    block.setAlignment(alignment | Qt::AlignVCenter);
    block.paint(painter, rect);
}

qreal pbxTextWidth(const QString &text, const PbxTextStyle &style)
{
    PbxTextBlock block;
    block.setText(text);
    block.setStyle(style);
    return block.naturalWidth();
}

PbxText::PbxText(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    m_block.setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

// With a spans function set, the next sync replaces this text again; setStyle yields to a style
// function in the same way.
void PbxText::setText(const QString &text)
{
    m_block.setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void PbxText::setSpans(QList<PbxTextSpan> spans)
{
    m_block.setSpans(std::move(spans));
    setAccessibleName(m_block.plainText());
    updateGeometry();
    update();
}

void PbxText::setStyle(const PbxTextStyle &style)
{
    m_block.setStyle(style);
    updateGeometry();
    update();
}

void PbxText::setMaxLines(int lines)
{
    m_maxLines = lines;
    m_block.setMaxLines(lines);
    if (lines == 1) {
        // Ignored lets a layout make the line narrower than its text, which is then elided. This
        // policy also drops the height-for-width flag, and a later larger limit does not bring the
        // old policy back.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setSizePolicy(policy);
    }
    updateGeometry();
}

void PbxText::setAlignment(Qt::Alignment alignment)
{
    m_block.setAlignment(alignment);
    update();
}

void PbxText::setScaleDown(bool on)
{
    m_block.setScaleDown(on);
    update();
}

void PbxText::setHeading(bool on)
{
    setPbxAccessibleRole(this, on ? PbxAccessibleRole::heading : PbxAccessibleRole::text);
}

QSize PbxText::sizeHint() const
{
    sync();
    const qreal w = m_block.naturalWidth();
    // The spare pixel keeps rounding from wrapping text that is measured at its own natural width.
    return QSize(int(std::ceil(w)), int(std::ceil(m_block.heightForWidth(w + 1))));
}

QSize PbxText::minimumSizeHint() const
{
    // A minimum width of 0 lets layouts squeeze the text, but never below one line of height.
    return QSize(0, int(std::ceil(m_block.style().lineHeight())));
}

int PbxText::heightForWidth(int width) const
{
    sync();
    // Rounded up, so a fractional line height does not clip the last line.
    return int(std::ceil(m_block.heightForWidth(width)));
}

void PbxText::setStyleFn(std::function<PbxTextStyle(const PbxTheme &)> fn)
{
    m_styleFn = std::move(fn);
    sync();
    updateGeometry();
    update();
}

void PbxText::setSpansFn(std::function<QList<PbxTextSpan>(const PbxTheme &)> fn)
{
    m_spansFn = std::move(fn);
    sync();
    // The accessible name is refreshed here, not in sync, so spans that change with the theme do
    // not update it.
    setAccessibleName(m_block.plainText());
    updateGeometry();
    update();
}

// Const because the size queries need it; it changes only the block, which acts as a cache of what
// the functions return.
void PbxText::sync() const
{
    if (m_styleFn)
        m_block.setStyle(m_styleFn(pbxThemeOf(this)));
    if (m_spansFn)
        m_block.setSpans(m_spansFn(pbxThemeOf(this)));
}

void PbxText::paintEvent(QPaintEvent *)
{
    sync();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_block.paint(painter, QRectF(rect()));
}

// The view has no parent yet, so the caller must put it in a layout or give it one.
PbxText *newPbxText(const QString &text, std::function<PbxTextStyle(const PbxTheme &)> style)
{
    auto *view = new PbxText(text);
    view->setStyleFn(std::move(style));
    return view;
}

} // namespace halvestra
