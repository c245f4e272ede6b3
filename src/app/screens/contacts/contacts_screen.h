#pragma once

#include "runtime/clock/app_clock.h"

#include <QList>
#include <QWidget>

namespace halvestra {

class ContactsPane;
class PbxSearchField;
class PbxSegmented;
class ProviderContainer;

// The contacts section: one search field over the team directory, the company's client book
// and, on phones, the contacts saved on the phone. A failed list (and a team without live
// presence yet) is fetched again every 5 seconds while the screen is shown.
class ContactsScreen : public QWidget
{
    Q_OBJECT
public:
    enum class View { team, clients, phone };
    static constexpr std::chrono::seconds retryInterval{5};

    ContactsScreen(ProviderContainer &container, QWidget *parent);
    ~ContactsScreen() override;

    View view() const { return m_view; }
    // The views offered on this system, in their order.
    const QList<View> &views() const { return m_views; }
    const QString &query() const { return m_query; }
    ContactsPane *pane() const { return m_pane; }
    PbxSearchField *searchField() const { return m_search; }
    PbxSegmented *viewChoice() const { return m_choice; }

    void showView(View view);

private:
    void setQuery(const QString &text);
    void retryFailedList();

    ProviderContainer &m_container;
    QList<View> m_views;
    View m_view = View::team;
    QString m_query;
    PbxSearchField *m_search;
    PbxSegmented *m_choice;
    ContactsPane *m_pane = nullptr;
    AppTimer m_retry;
};

} // namespace halvestra
