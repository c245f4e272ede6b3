#pragma once

#include "features/chat/calls/call_timeline.h"

#include <QWidget>

#include <functional>

namespace halvestra {

class PbxButton;
class ProviderContainer;

// Opens one call of a conversation: the call and the conversation's other calls, all named
// after the peer. A phone pushes the call detail page; the desktop shows it in a dialog with
// the calls that started before it.
void openConversationCall(QWidget *context, ProviderContainer &container, const HistoryCall &call,
                          const QList<HistoryCall> &calls, const QString &peerName);

// The calls a desktop's call detail dialog lists beside the call: the others that started
// strictly before it, in list order, each named after the peer.
QList<HistoryCall> earlierConversationCalls(const HistoryCall &call,
                                            const QList<HistoryCall> &calls,
                                            const QString &peerName);

// A call card in a conversation's timeline: the direction or the missed count, the time (a
// span for a group) and the outcome of a single call, and for an unanswered call with a number
// "Call back" or "Call again", enabled while the phone can dial. Its disc and texts are one
// button that opens the call. Centred, at most 440 px wide on the desktop and 400 on a phone.
// The parent must already sit below a localisation scope.
class ChatCallEventRow : public QWidget
{
    Q_OBJECT
public:
    ChatCallEventRow(ProviderContainer &container, CallGroup group, QString peerName,
                     std::function<void()> onOpen, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString timeText() const { return m_time; }
    // The open region, one button for assistive technology.
    QWidget *openRegion() const { return m_open; }
    // "Call back" or "Call again"; null when the card has none.
    PbxButton *callButton() const { return m_call; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect cardRect(int width) const;

    CallGroup m_group;
    bool m_desktop;
    QString m_title;
    QString m_time;
    QWidget *m_open;
    PbxButton *m_call = nullptr;
};

} // namespace halvestra
