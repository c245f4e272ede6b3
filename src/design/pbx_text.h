#pragma once

#include "design/pbx_text_style.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace halvestra {
struct PbxTheme;
}

namespace halvestra {

// A run of text inside one paragraph that changes the weight or the colour of the base style.
struct PbxTextSpan
{
    QString text;
    std::optional<int> weight;
    std::optional<QColor> color;
};

// One paragraph laid out with the role's line height (even leading) and letter spacing.
// Digits take equal widths when the style asks for tabular figures: its font is then the face
// whose digits are Geist's own tabular glyphs.
class PbxTextBlock
{
public:
    void setSpans(QList<PbxTextSpan> spans);
    void setText(const QString &text) { setSpans({PbxTextSpan{text, {}, {}}}); }
    void setStyle(const PbxTextStyle &style) { m_style = style; }
    // 0 means no limit; the last allowed line ends in an ellipsis when text is cut.
    void setMaxLines(int lines) { m_maxLines = lines; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    // Shrinks the text to fit one line of the given width instead of cutting it.
    void setScaleDown(bool on) { m_scaleDown = on; }

    const PbxTextStyle &style() const { return m_style; }
    QString plainText() const;
    // Width of the text on one line, without wrapping.
    qreal naturalWidth() const;
    qreal heightForWidth(qreal width) const;
    int lineCount(qreal width) const;
    // The baseline of the first line from the top of the block.
    qreal firstBaseline() const;
    void paint(QPainter &painter, const QRectF &rect) const;

private:
    struct Laid;
    Laid layout(qreal width, qreal scale = 1) const;

    QList<PbxTextSpan> m_spans;
    PbxTextStyle m_style;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_scaleDown = false;
};

// Draws one line of text with even leading inside rect (vertically centred line box), cut with
// an ellipsis when too wide.
void paintPbxLine(QPainter &painter, const QRectF &rect, const QString &text,
                  const PbxTextStyle &style, Qt::Alignment alignment = Qt::AlignLeft);
qreal pbxTextWidth(const QString &text, const PbxTextStyle &style);

// A text view in one role. The style may follow the theme: give a function of the theme.
class PbxText : public QWidget
{
    Q_OBJECT
public:
    explicit PbxText(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setSpans(QList<PbxTextSpan> spans);
    QString text() const { return m_block.plainText(); }
    void setStyle(const PbxTextStyle &style);
    const PbxTextStyle &style() const { return m_block.style(); }
    // A style that follows the theme in effect (colours change with it).
    void setStyleFn(std::function<PbxTextStyle(const PbxTheme &)> fn);
    // Spans whose colours follow the theme in effect.
    void setSpansFn(std::function<QList<PbxTextSpan>(const PbxTheme &)> fn);
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    void setScaleDown(bool on);
    // Marks the text as a heading for assistive technology.
    void setHeading(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync() const;

    mutable PbxTextBlock m_block;
    std::function<PbxTextStyle(const PbxTheme &)> m_styleFn;
    std::function<QList<PbxTextSpan>(const PbxTheme &)> m_spansFn;
    int m_maxLines = 0;
};

// A text view in a style that follows the theme in effect.
PbxText *newPbxText(const QString &text, std::function<PbxTextStyle(const PbxTheme &)> style);

} // namespace halvestra
