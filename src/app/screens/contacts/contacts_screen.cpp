/*
 * Holds the search field, the view switch and one pane at a time, and passes the query on to the
 * pane shown. Changing the view drops the old pane and makes a new one with the current query, so
 * the filter survives the change. A periodic callback refreshes the list behind the current view
 * after a failure, and the team list also while no live presence is known.
 */
#include "app/screens/contacts/contacts_screen.h"
#include "design/pbx_choice_item.h"
#include "design/pbx_search_field.h"
#include "design/pbx_segmented.h"

#include "app/screens/contacts/clients_list_view.h"
#include "app/screens/contacts/phone_contacts_view.h"
#include "app/screens/contacts/team_list_view.h"
#include "features/contacts/colleague_presence_controller.h"
#include "features/contacts/directory_lists.h"
#include "l10n/app_localizations.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/platform_capabilities.h"

#include <QVBoxLayout>

namespace halvestra {

namespace {

QList<ContactsScreen::View> offeredViews(const PlatformCapabilities &platform)
{
    // A view's position here is also its segment's index, so this order must match the order of
    // the labels in the constructor: team, clients, then phone.
    QList<ContactsScreen::View> views{ContactsScreen::View::team, ContactsScreen::View::clients};
    if (platform.os == AppOs::ios || platform.os == AppOs::android)
        views.append(ContactsScreen::View::phone);
    return views;
}

} // namespace

ContactsScreen::ContactsScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_views(offeredViews(container.read(platformCapabilitiesProvider)))
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    m_search = new PbxSearchField(l10n.contactsSearchHint(),
                                  [this](const QString &text) { setQuery(text); });
    QList<PbxChoiceItem> items{{l10n.contactsTeam()}, {l10n.contactsClients()}};
    if (m_views.contains(View::phone))
        items.append({l10n.contactsPhone()});
    m_choice = new PbxSegmented(items, 0, [this](int index) { showView(m_views.at(index)); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(16, 12, 16, 8);
    top->setSpacing(10);
    top->addWidget(m_search);
    top->addWidget(m_choice);
    layout->addLayout(top);

    // This comes after the layout and the segments are made, because showView adds the pane to the
    // layout and selects the segment.
    showView(View::team);
    // A tick that arrives after the screen is gone finds a null pointer and does nothing.
    QPointer<ContactsScreen> self = this;
    m_retry = container.read(appClockProvider)->periodic(retryInterval, [self] {
        if (self)
            self->retryFailedList();
    });
}

ContactsScreen::~ContactsScreen() = default;

void ContactsScreen::setQuery(const QString &text)
{
    // The query is kept in the trimmed, lower-cased form the panes expect, because panes made
    // later receive it in their constructor.
    m_query = text.trimmed().toLower();
    if (m_pane)
        m_pane->setQuery(m_query);
}

void ContactsScreen::showView(View view)
{
    // A view this system does not offer shows the team.
    if (!m_views.contains(view))
        view = View::team;
    // The pane is tested as well: on the first call none exists yet, so one has to be made
    // whatever m_view holds.
    if (m_pane && view == m_view)
        return;
    m_view = view;
    m_choice->setSelected(int(m_views.indexOf(view)));
    if (m_pane) {
        // Hiding takes the old pane off the screen at once; its deletion waits for the event loop.
        m_pane->hide();
        m_pane->deleteLater();
    }
    switch (view) {
    case View::team:
        m_pane = new TeamListView(m_container, m_query, this);
        break;
    case View::clients:
        m_pane = new ClientsListView(m_container, m_query, this);
        break;
    case View::phone:
        m_pane = new PhoneContactsView(m_container, m_query, this);
        break;
    }
    layout()->addWidget(m_pane);
    m_pane->show();
}

void ContactsScreen::retryFailedList()
{
    switch (m_view) {
    case View::team: {
        // exists is asked before read, so the state is looked at only when the provider is already
        // there.
        const bool failed = m_container.exists(teamListProvider) &&
                            m_container.read(teamListProvider)->state().hasError();
        // A presence provider that does not exist, or whose state has no version, counts as no
        // live presence. The team list is then refreshed at each tick even if it loaded without an
        // error.
        const bool noLivePresence = !m_container.exists(colleaguePresenceProvider) ||
                                    !m_container.read(colleaguePresenceProvider)->state().version;
        if (failed || noLivePresence)
            refreshFuture(m_container, teamListProvider);
        break;
    }
    // Clients are fetched again only after a failure; a list that loaded is left alone. The
    // phone's contacts are not retried here at all.
    case View::clients:
        if (m_container.exists(clientContactsProvider) &&
            m_container.read(clientContactsProvider)->state().hasError())
            refreshFuture(m_container, clientContactsProvider);
        break;
    case View::phone:
        break;
    }
}

} // namespace halvestra
