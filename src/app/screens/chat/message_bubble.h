#pragma once

#include "app/screens/chat/message_row_setting.h"
#include "features/chat/conversation/bubble_traits.h"

#include <QList>
#include <QWidget>

namespace halvestra {

class AppLocalizations;
class MentionedText;
class PressHold;

// One message's bubble: forwarded header, voice note or files, unsent uploads, the text with its
// mentions, and the time, delivery status or edited mark. Text-only bubbles are as wide as their
// widest line. It is one node for assistive technology, read as who, when and what, and a long
// press, a right click or the menu key open its actions unless it is deleted. The parent must
// already sit below a localisation scope.
class MessageBubble : public QWidget
{
    Q_OBJECT
public:
    MessageBubble(const BubbleRow &row, const MessageRowSetting &setting, bool highlighted,
                  QWidget *parent);

    const BubbleTraits &traits() const { return m_traits; }
    bool highlighted() const { return m_highlighted; }
    MentionedText *text() const { return m_text; }
    QString timeText() const { return m_time; }
    // The width the bubble takes when it may take at most `maxWidth`.
    int preferredWidth(int maxWidth) const;
    // The border drawn: its width (0 for none) and colour.
    std::pair<qreal, QColor> border() const;
    QColor fill() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void build(const BubbleRow &row);
    QWidget *metaLine(const BubbleRow &row);
    int arrange(int width, bool place) const;
    void openActions();
    QColor textColor() const;
    QColor timeColor() const;

    TimelineBubble m_bubble;
    MessageRowSetting m_setting;
    BubbleTraits m_traits;
    bool m_highlighted;
    QString m_time;
    QList<QWidget *> m_parts;
    MentionedText *m_text = nullptr;
    QWidget *m_meta = nullptr;
    PressHold *m_hold;
    QPoint m_pressAt;
};

// The bubble's spoken label: who, when, a voice note, forwarded from whom, the text with its
// mentions as names, and "edited"; empty parts left out.
QString bubbleAccessibleLabel(const AppLocalizations &l10n, const TimelineBubble &bubble,
                              const BubbleTraits &traits, const QString &time);

} // namespace halvestra
