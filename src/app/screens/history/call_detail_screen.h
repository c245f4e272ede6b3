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

// One call in detail: who, Call and Copy number, the facts, the earlier calls with the number.
// A page with a back button, which goes back in the router unless the screen is given a close
// action of its own (in a dialog).
class CallDetailScreen : public QWidget
{
    Q_OBJECT
public:
    CallDetailScreen(ProviderContainer &container, HistoryCall call, QList<HistoryCall> earlier,
                     QWidget *parent = nullptr);

    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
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
    std::function<void()> m_onClose;
    HistoryCall m_call;
    QList<HistoryCall> m_earlierCalls;
    // Named as the history row names it: a colleague, a client or the call's own name.
    std::optional<CallParty> m_party;
    CallActionTile *m_callTile = nullptr;
    CallActionTile *m_copyTile = nullptr;
    QWidget *m_earlier = nullptr;
};

} // namespace halvestra
