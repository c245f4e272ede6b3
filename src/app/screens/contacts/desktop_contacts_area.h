#pragma once

#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"
#include "runtime/clock/app_clock.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QVBoxLayout;

namespace halvestra {

class DesktopContactDetail;
class DesktopContactRow;
class PbxLazyList;
class PbxSegmented;
class ProviderContainer;

// The Contacts section of the desktop shell: a 320-px column with the search, the Team/Clients
// switch and the list, and beside it the chosen colleague's or client's detail. It keeps only
// its tab, query and choice; while shown it reloads the team every 5 s until live presence has
// a version.
class DesktopContactsArea : public QWidget
{
    Q_OBJECT
public:
    enum class Tab { team, clients };
    static constexpr int columnWidth = 320;
    static constexpr std::chrono::seconds presenceRetry{5};

    // trailing: the view at the bottom of the list column (the dock slot).
    DesktopContactsArea(ProviderContainer &container, QWidget *trailing, QWidget *parent);
    ~DesktopContactsArea() override;

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const std::optional<QString> &selected() const { return m_selected; }
    void select(const QString &id);

    // The folding search of each tab: an empty query lists everyone, blanks nobody.
    static QList<TeamMember> listedMembers(const QList<TeamMember> &members, const QString &query);
    static QList<ClientContact> listedClients(const QList<ClientContact> &clients,
                                              const QString &query);

    // The rows built now, top down (all of them while the list fits).
    QList<DesktopContactRow *> rows() const;
    // The list's caption ("5 people"), or empty when none is shown.
    QString caption() const { return m_caption; }
    // The chosen entry's detail; null while the pane shows "Choose a contact".
    DesktopContactDetail *detail() const { return m_detail; }
    QWidget *trailing() const { return m_trailing; }

private:
    void retry();
    void renderSoon();
    void render();
    QWidget *renderList();
    QWidget *renderDetail();

    ProviderContainer &m_container;
    Tab m_tab = Tab::team;
    QString m_query;
    std::optional<QString> m_selected;
    AppTimer m_presenceRetry;
    QWidget *m_trailing;
    PbxSegmented *m_switch;
    QVBoxLayout *m_listSlot;
    QVBoxLayout *m_detailSlot;
    QWidget *m_list = nullptr;
    QWidget *m_detailPane = nullptr;
    DesktopContactDetail *m_detail = nullptr;
    PbxLazyList *m_listView = nullptr;
    QString m_caption;
    bool m_renderQueued = false;
};

} // namespace halvestra
