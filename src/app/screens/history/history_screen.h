#pragma once

#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"
#include "features/history/history_call.h"
#include "runtime/clock/app_clock.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace halvestra {

class HistoryFeed;
class PbxButton;
class PbxLazyList;
class PbxQuietFilter;
class ProviderContainer;

// The calls of the user's number grouped by day, with the All/Missed filter, "Show more",
// pull-to-refresh and a reload every 15 seconds. While a load runs the rows shown stay.
class HistoryScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds reloadInterval{15};

    explicit HistoryScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~HistoryScreen() override;

    HistoryFeed *feed() const { return m_feed; }
    PbxLazyList *list() const { return m_list; }
    // The filter and the "Show more" button while they are shown, else null.
    PbxQuietFilter *filter() const;
    PbxButton *showMoreButton() const;
    bool missedOnly() const { return m_missedOnly; }
    // The calls the list shows now, filter applied, in order.
    const QList<HistoryCall> &shownCalls() const { return m_shown; }
    void setMissedOnly(bool on);
    // Runs the load with the current page count (pull-to-refresh, "Try again").
    void refresh();

private:
    void render();
    QWidget *leading();
    void fillItems();

    ProviderContainer &m_container;
    HistoryFeed *m_feed;
    PbxLazyList *m_list;
    QPointer<PbxQuietFilter> m_filter;
    QPointer<PbxButton> m_showMore;
    AppTimer m_reload;
    bool m_missedOnly = false;
    QList<HistoryCall> m_shown;
    QList<TeamMember> m_team;
    QList<ClientContact> m_clients;
};

} // namespace halvestra
