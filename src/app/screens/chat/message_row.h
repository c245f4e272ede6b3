#pragma once

#include "app/screens/chat/message_row_setting.h"

#include <QList>
#include <QWidget>

namespace halvestra {

class DeliveryStatus;
class MessageBubble;

// One bubble of a message list with what goes around it: the author line over the first bubble
// of someone else's run in a group, the "Not sent" line under a failed message, and under a
// message its reactions, thread link and the mark of a reply also sent to the conversation.
// Others' bubbles stand at the left, own ones at the right, at most the form's share of the
// width. A new state of the same message is shown in the same row. The parent must already sit
// below a localisation scope.
class MessageRow : public QWidget
{
    Q_OBJECT
public:
    MessageRow(const BubbleRow &row, const MessageRowSetting &setting, bool highlighted,
               QWidget *parent = nullptr);

    // Shows another state of the row's message (or new settings) in place.
    void setRow(const BubbleRow &row, const MessageRowSetting &setting, bool highlighted);
    const BubbleRow &row() const { return m_row; }
    MessageBubble *bubble() const { return m_bubble; }
    DeliveryStatus *failedStatus() const { return m_failed; }
    QWidget *authorLine() const { return m_author; }
    // The bubble's largest width in a row of this width.
    int maxBubbleWidth(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build(bool highlighted);
    int arrange(int width, bool place) const;

    BubbleRow m_row;
    MessageRowSetting m_setting;
    QWidget *m_author = nullptr;
    MessageBubble *m_bubble = nullptr;
    DeliveryStatus *m_failed = nullptr;
    // Reactions, thread link, reply mark: each on a line of its own under the bubble, the
    // desktop's reactions and thread button sharing one line where they fit.
    QList<QWidget *> m_extras;
};

} // namespace halvestra
