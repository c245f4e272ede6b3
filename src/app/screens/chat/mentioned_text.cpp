/*
 * Shows a text whose mentions are styled apart from the rest. The constructor splits the text into
 * spans once and joins them into the plain string; layouts are then made on demand for each width
 * asked for. Measuring and painting go through the same lookup, so lines break alike in both.
 * Colours and fonts are stored in the kept layouts, which is why a palette or style change empties
 * them.
 */
#include "app/screens/chat/mentioned_text.h"

#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

// Widths kept laid out; a bubble asks for two or three (its share, its final width).
constexpr std::size_t keptWidths = 4;

QTextCharFormat formatOf(MentionSpanKind kind, const PbxColors &colors, const QFont &base)
{
    QTextCharFormat format;
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    // Setting the font also writes its underline property, so this must come before the underline
    // is switched on below.
    format.setFont(font);
    switch (kind) {
    case MentionSpanKind::own:
        format.setForeground(colors.onOwnBubble);
        format.setFontUnderline(true);
        format.setUnderlineColor(colors.onOwnBubble);
        break;
    case MentionSpanKind::everyone:
        format.setForeground(colors.text);
        break;
    case MentionSpanKind::user:
        format.setForeground(colors.text);
        format.setBackground(colors.warningSoft);
        break;
    case MentionSpanKind::other:
        format.setForeground(colors.primary);
        break;
    case MentionSpanKind::plain:
        break;
    }
    return format;
}

} // namespace

MentionedText::MentionedText(Content content, StyleFn style, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_style(std::move(style))
{
    setObjectName(QStringLiteral("mentioned-text"));
    const QString everyone = AppLocalizations::of(this).chatMentionEveryone();
    m_spans =
        mentionSpans(m_content.text, m_content.selfId, m_content.mentions, everyone, m_content.own);
    // The plain string is joined from the spans and not taken from the original text, so offsets
    // counted along the spans always fit it.
    for (const MentionSpan &span : std::as_const(m_spans))
        m_plain += span.text;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PbxTextStyle MentionedText::style() const
{
    return m_style(pbxThemeOf(this));
}

// Turns spans into ranges by adding up their lengths; plain spans move the offset but make no
// range. For "Hi ", "@Ann" and " ok", with only the middle one a mention, the single range starts
// at 3 and is 4 long.
QList<QTextLayout::FormatRange> MentionedText::formatRanges() const
{
    const PbxTextStyle base = style();
    const QFont font = base.font();
    const PbxColors &colors = pbxColorsOf(this);
    QList<QTextLayout::FormatRange> ranges;
    int at = 0;
    for (const MentionSpan &span : m_spans) {
        const int length = int(span.text.size());
        if (span.kind != MentionSpanKind::plain)
            ranges.append({at, length, formatOf(span.kind, colors, font)});
        at += length;
    }
    // This range covers the whole text but sets only the slant, so mentions inside it keep their
    // colours and weight.
    if (m_content.italic) {
        QTextCharFormat slanted;
        slanted.setFontItalic(true);
        ranges.append({0, int(m_plain.size()), slanted});
    }
    return ranges;
}

const MentionedText::Laid &MentionedText::laidAt(int width) const
{
    // Zero and negative widths are treated as 1, so they share one entry.
    width = std::max(1, width);
    if (auto found = m_laid.find(width); found != m_laid.end())
        return found->second;
    // The map is ordered by width, so the entry dropped is the narrowest and not the oldest: with
    // 80, 200, 300 and 400 kept, asking for 250 drops 80. A returned reference may therefore end
    // with a later call and should be used at once.
    if (m_laid.size() >= keptWidths)
        m_laid.erase(m_laid.begin());
    const PbxTextStyle base = style();
    Laid laid;
    // A typed line break is a line separator to the layout; the length, and so the ranges, stay.
    QString text = m_plain;
    text.replace(u'\n', QChar::LineSeparator);
    laid.layout = std::make_unique<QTextLayout>(text, base.font());
    QTextOption option;
    // Breaks between words where possible, but inside a word longer than the line, such as a long
    // link, so it does not run out of the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    laid.layout->setFormats(formatRanges());
    const qreal lineHeight = base.lineHeight();
    laid.layout->beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = laid.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Even leading: the line box's spare height is split above and below the glyphs.
        line.setPosition(QPointF(0, y + (lineHeight - (line.ascent() + line.descent())) / 2));
        laid.widest = std::max(laid.widest, line.naturalTextWidth());
        // Rows advance by the style's line height and not by the glyphs' own, so three lines at 20
        // make 60 whichever fonts they use.
        y += lineHeight;
    }
    laid.layout->endLayout();
    // Even a text without any line keeps the height of one.
    laid.height = std::max(lineHeight, y);
    return m_laid.emplace(width, std::move(laid)).first->second;
}

int MentionedText::widestLine(int width) const
{
    // Rounded up, because a layout at a width cut down from 120.3 to 120 could wrap its widest
    // line again.
    return int(std::ceil(laidAt(width).widest));
}

void MentionedText::setMaxTextWidth(int width)
{
    if (width == m_maxWidth)
        return;
    m_maxWidth = width;
    updateGeometry();
}

QSize MentionedText::sizeHint() const
{
    // Finds the widest line within the allowed width first, then asks for the height at that
    // narrower width, which is the one the widget would get.
    const int width = widestLine(m_maxWidth);
    return QSize(width, heightForWidth(width));
}

QSize MentionedText::minimumSizeHint() const
{
    // A minimum width of 0 lets a parent squeeze the text, which then wraps onto more lines.
    return QSize(0, int(std::ceil(style().lineHeight())));
}

int MentionedText::heightForWidth(int width) const
{
    // A hair over a whole pixel from floating error is no extra pixel.
    return int(std::ceil(laidAt(width).height - 1e-6));
}

void MentionedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(style().color);
    // Uses the width actually given, which may differ from the hint and then gets a layout of its
    // own.
    laidAt(width()).layout->draw(&painter, QPointF(0, 0));
}

void MentionedText::changeEvent(QEvent *event)
{
    // A new theme brings new colours, a new font family none; laying out again is cheap then.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_laid.clear();
    QWidget::changeEvent(event);
}

} // namespace halvestra
