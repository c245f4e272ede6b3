/*
 * A plain text field that is as tall as its lines, up to a maximum, and scrolls beyond it. Changes
 * of the document's size or of the font lead to follow(), which fixes the height from shownLines()
 * and heightFor().
 */
#include "app/screens/chat/composer_field.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace halvestra {

namespace {

// Space above and below the text.
constexpr int textPadding = 8;
constexpr int leastHeight = 36;

} // namespace

ComposerField::ComposerField(int maxLines, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maxLines(maxLines)
{
    setObjectName(QStringLiteral("composer-field"));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(textPadding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { follow(); });
    follow();
}

// Counts lines after wrapping, so one long paragraph can count as several. A block not laid out
// yet counts as one, and the result stays between 1 and the maximum.
int ComposerField::shownLines() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::clamp(lines, 1, m_maxLines);
}

// With a line spacing of 20, one line gives 20 + 16 = 36 and three give 76; smaller fonts are held
// at the least height.
int ComposerField::heightFor(int lines) const
{
    const int text = int(std::ceil(fontMetrics().lineSpacing() * lines));
    return std::max(leastHeight, text + 2 * textPadding);
}

QSize ComposerField::sizeHint() const
{
    return QSize(QPlainTextEdit::sizeHint().width(), heightFor(shownLines()));
}

QSize ComposerField::minimumSizeHint() const
{
    return QSize(40, heightFor(1));
}

void ComposerField::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        follow();
}

void ComposerField::follow()
{
    const int height = heightFor(shownLines());
    // An unchanged height is not set again, which spares the surrounding layout.
    if (height != maximumHeight())
        setFixedHeight(height);
    // Below the maximum everything fits, so the scroll bar is off.
    setVerticalScrollBarPolicy(shownLines() >= m_maxLines ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
}

} // namespace halvestra
