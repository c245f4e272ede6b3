#pragma once

#include "features/history/call_party.h"
#include "features/history/history_call.h"

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace halvestra {

class CallActionTile;
class ProviderContainer;

// What the detail page is opened with: the call and the earlier calls with its number.
struct CallDetailRequest
{
    HistoryCall call;
    QList<HistoryCall> earlier;
};

// The calls of the list with exactly the same number text as the call and an earlier start,
// in list order.
QList<HistoryCall> earlierCallsOf(const HistoryCall &call, const QList<HistoryCall> &list);

// Pushes the detail of the call as a full page above the shell.
void openCallDetail(ProviderContainer &container, const HistoryCall &call,
                    const QList<HistoryCall> &list);

// The detail in a dialog of its own size over the context's window (the chat screens' desktop
// form); its close button closes the dialog.
void showCallDetailDialog(QWidget *context, ProviderContainer &container, const HistoryCall &call,
                          const QList<HistoryCall> &earlier);

// One call in detail: who, Call and Copy number, the facts, the earlier calls with the number.
// With a close action it sits in its caller's dialog (460 x 620 on the desktop); without one
// it is a page with a back button.
class CallDetailScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize dialogSize{460, 620};

    CallDetailScreen(ProviderContainer &container, HistoryCall call, QList<HistoryCall> earlier,
                     std::function<void()> close = {}, QWidget *parent = nullptr);

    const HistoryCall &call() const { return m_call; }
    const std::optional<CallParty> &party() const { return m_party; }
    CallActionTile *callTile() const { return m_callTile; }
    CallActionTile *copyTile() const { return m_copyTile; }
    QWidget *earlierSection() const { return m_earlier; }

private:
    QWidget *topBar();
    QWidget *headerCard();
    QWidget *tiles();
    QWidget *facts();
    QWidget *earlierCalls();
    void copyNumber();

    ProviderContainer &m_container;
    HistoryCall m_call;
    QList<HistoryCall> m_earlierCalls;
    // Named as the history row names it: a colleague, a client or the call's own name.
    std::optional<CallParty> m_party;
    std::function<void()> m_close;
    CallActionTile *m_callTile = nullptr;
    CallActionTile *m_copyTile = nullptr;
    QWidget *m_earlier = nullptr;
};

} // namespace halvestra
