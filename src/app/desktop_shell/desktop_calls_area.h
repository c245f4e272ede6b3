#pragma once

#include "app/desktop_shell/desktop_location.h"
#include "app/screens/history/desktop_recent_calls.h"
#include "features/history/history_call.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace halvestra {

class DesktopPhoneDock;
class DesktopSubNavItem;
class ProviderContainer;

// The calls section of the wide layout: the 320-px column of call views with their counts and
// the phone dock, and the view the location chooses beside it. The history call the user opened
// is the area's own state, not a route: it survives changes of view within the section and goes
// with the area when the user leaves it.
class DesktopCallsArea : public QWidget
{
    Q_OBJECT
public:
    DesktopCallsArea(ProviderContainer &container, const DesktopLocation &location,
                     QWidget *parent = nullptr);

    // Another location within the calls section: the column and the view follow, the state stays.
    void follow(const DesktopLocation &location);
    // Opens a history call with the list it was chosen from.
    void showCall(const HistoryCall &call, const QList<HistoryCall> &calls);

    const std::optional<HistoryCall> &selectedCall() const { return m_selected; }
    const QList<HistoryCall> &selectedList() const { return m_selectedList; }
    bool missedOnly() const { return m_missedOnly; }
    DesktopCallsView callsView() const { return m_view; }
    // The view beside the column.
    QWidget *view() const { return m_shown; }
    DesktopPhoneDock *dock() const { return m_dock; }
    QList<DesktopSubNavItem *> items() const;
    // The recent calls under the items; null unless a call is open.
    DesktopRecentCalls *recentCalls() const { return m_recent; }

private:
    bool callOpen() const;
    void renderItems();
    void renderView();
    void followMissedCount();
    QWidget *makeView();
    void go(const QString &route);

    ProviderContainer &m_container;
    DesktopCallsView m_view;
    std::optional<HistoryCall> m_selected;
    QList<HistoryCall> m_selectedList;
    bool m_missedOnly = false;
    int m_missed = 0;
    QVBoxLayout *m_navColumn;
    QPointer<QWidget> m_items;
    QPointer<DesktopRecentCalls> m_recent;
    // Owns the watch of the history's missed count, which only the history view keeps.
    QPointer<QObject> m_missedWatch;
    DesktopPhoneDock *m_dock;
    QHBoxLayout *m_row;
    QPointer<QWidget> m_shown;
};

} // namespace halvestra
