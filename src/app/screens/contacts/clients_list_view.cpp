/*
 * Turns the client contacts held by a provider into a lazy list of letter groups. The constructor,
 * a provider change and a new query all lead to render, which picks one body from the async state:
 * a failure, the list or placeholder rows. For the list, showList filters and sorts the clients,
 * groups neighbours by their first letter and hands over the item heights together with a builder
 * that makes the widgets. The two must agree: the height at an index has to fit the row the
 * builder makes for that index.
 */
#include "app/screens/contacts/clients_list_view.h"
#include "design/pbx_row_divider.h"

#include "app/screens/contacts/contact_call_button.h"
#include "app/screens/contacts/contact_list_parts.h"
#include "design/pbx_avatar.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_list_row.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"

#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

// The divider is part of the row's own frame, above the row, which is why showList gives such an
// item 1 more in height.
QWidget *clientRow(ProviderContainer &container, const ClientContact &client, bool dividerAbove,
                   QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (dividerAbove)
        column->addWidget(new PbxRowDivider(kContactDividerIndent));
    auto *row = new PbxListRow(client.displayName);
    auto *avatar = new PbxAvatar(44);
    avatar->setName(client.displayName);
    avatar->setSquare(true);
    row->setLeading(avatar);
    const QString number = formatPhoneNumber(client.phoneNumber);
    row->setSubtitle(client.organization ? *client.organization + QStringLiteral(", ") + number
                                         : number);
    row->setMinHeight(kContactRowHeight);
    column->addWidget(row, 1);
    // The call gets the number as the client record has it; the formatted number is for display
    // only.
    row->addTrailing(new ContactCallButton(
        container, client.displayName,
        ContactCallButton::placeCall(container, client.phoneNumber, client.displayName), frame));
    return frame;
}

QWidget *clientsIntro(const QString &text, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 12, 20, 4);
    auto *intro = new PbxText(text);
    intro->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    layout->addWidget(intro);
    return frame;
}

} // namespace

ClientsListView::ClientsListView(ProviderContainer &container, QString query, QWidget *parent)
    : ContactsPane(parent)
    , m_container(container)
    , m_query(std::move(query))
    , m_list(new PbxLazyList(this))
{
    // The list has to be registered before the first render, because setBody compares a body with
    // it to decide whether that body is kept or deleted when replaced.
    setList(m_list);
    container.watch(this, clientContactsProvider,
                    [this](const AsyncValue<QList<ClientContact>> &) { render(); });
    render();
}

QList<ClientContact> ClientsListView::matchingSorted(const QList<ClientContact> &clients,
                                                     const QString &query)
{
    // The lower-cased name is worked out once for each match and kept beside the client, so the
    // sort does not convert names again at every comparison.
    QList<std::pair<QString, ClientContact>> keyed;
    for (const ClientContact &client : clients) {
        if (client.matches(query))
            keyed.append({client.displayName.toLower(), client});
    }
    // The sort is stable: names with equal keys, such as "Anna" and "anna", keep the order they
    // came in.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ClientContact> sorted;
    sorted.reserve(keyed.size());
    for (auto &[key, client] : keyed)
        sorted.append(std::move(client));
    return sorted;
}

QString ClientsListView::groupLetter(const QString &name, const QString &noLetter)
{
    if (name.isEmpty())
        return noLetter;
    // One visible character can take several code units. An "e" followed by a combining accent has
    // its boundary at 2, so both units are kept and upper-cased together. Without a boundary
    // toNextBoundary gives -1, and one unit is taken.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

void ClientsListView::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    render();
}

void ClientsListView::render()
{
    const AsyncValue<QList<ClientContact>> clients =
        m_container.read(clientContactsProvider)->state();
    // The error is tested first, so a state that reports both an error and a value shows the
    // failure.
    if (clients.hasError()) {
        setBody(contactListFailure(
            clients.error,
            [at = QPointer<ProviderContainer>(&m_container)] {
                if (at)
                    refreshFuture(*at, clientContactsProvider);
            },
            this));
    } else if (clients.hasValue()) {
        showList(*clients.value);
    } else {
        showPlaceholder();
    }
}

void ClientsListView::showList(const QList<ClientContact> &clients)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QList<ClientContact> shown = matchingSorted(clients, m_query);
    // When the list is already the body this does nothing, so a refresh or a new query only
    // replaces the leading widget and the items.
    setBody(m_list);

    auto *leading = new QWidget(m_list);
    auto *column = new QVBoxLayout(leading);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(clientsIntro(l10n.contactsClientsIntro(), leading));
    // The intro stays above an empty list, and the banner tells an empty client book from a query
    // that matches nobody.
    if (shown.isEmpty()) {
        column->addWidget(contactListBanner(
            clients.isEmpty() ? l10n.contactsClientsEmpty() : l10n.contactsNoResults(), leading));
    }
    m_list->setLeading(leading);

    // Each client gets a header before it when its letter starts a group, else a divider.
    struct Item
    {
        QString header; // empty for a client row
        int client = -1;
        bool dividerAbove = false;
    };
    std::vector<Item> items;
    std::vector<int> heights;
    QString previous;
    // The names Adam, Anna and Ben give five items: header A, Adam at 68, Anna at 69 with a
    // divider, header B, Ben at 68. Only neighbours are compared, so the grouping relies on the
    // sorted order.
    for (int i = 0; i < int(shown.size()); ++i) {
        const QString letter = groupLetter(shown.at(i).displayName, l10n.contactsNoLetter());
        // previous starts as an empty string, so the index test makes sure the first client opens
        // a group whatever its letter is.
        const bool starts = i == 0 || letter != previous;
        if (starts) {
            items.push_back({letter, -1, false});
            heights.push_back(contactGroupHeaderHeight());
        }
        items.push_back({QString(), i, !starts});
        heights.push_back(kContactRowHeight + (starts ? 0 : 1));
        previous = letter;
    }
    // The builder holds its own copies of the clients and the items, so it can run after showList
    // has returned. A client index of -1 marks a header.
    m_list->setItems(std::move(heights), [this, shown, items](int index, QWidget *parent) {
        const Item &item = items[size_t(index)];
        if (item.client < 0)
            return contactGroupHeader(item.header, parent);
        return clientRow(m_container, shown.at(item.client), item.dividerAbove, parent);
    });
}

} // namespace halvestra
