#pragma once

#include "design/pbx_text_style.h"
#include "features/chat/actor_ref.h"
#include "features/chat/conversation/mention_query.h"

#include <QList>
#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace halvestra {

struct PbxTheme;

// A message text with its mentions as "@name" in their own colours, shown as plain text: markup
// in a message is text. Laid out with QTextLayout at most at the width it is given; its width is
// its widest line there, so a short message makes a narrow bubble. Layouts are kept per width,
// so scrolling past it lays nothing out again. The parent must already sit below a localisation
// scope (the everyone word is the interface language's).
class MentionedText : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QString text;
        QList<ActorRef> mentions;
        std::optional<QString> selfId;
        // In the user's own bubble: mentions take the own-bubble colours.
        bool own = false;
        // A deleted message's notice is slanted.
        bool italic = false;
    };
    using StyleFn = std::function<PbxTextStyle(const PbxTheme &)>;

    MentionedText(Content content, StyleFn style, QWidget *parent = nullptr);

    QString plainText() const { return m_plain; }
    const QList<MentionSpan> &spans() const { return m_spans; }
    // The ranges drawn differently from the base style, in the theme in effect.
    QList<QTextLayout::FormatRange> formatRanges() const;
    // The widest line when laid out at most `width` wide.
    int widestLine(int width) const;
    // The width the text is laid out at, at most (the bubble's share minus its padding).
    void setMaxTextWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Laid
    {
        std::unique_ptr<QTextLayout> layout;
        qreal widest = 0;
        qreal height = 0;
    };
    const Laid &laidAt(int width) const;
    PbxTextStyle style() const;

    Content m_content;
    StyleFn m_style;
    QList<MentionSpan> m_spans;
    QString m_plain;
    int m_maxWidth = QWIDGETSIZE_MAX;
    mutable std::map<int, Laid> m_laid;
};

} // namespace halvestra
