/*
 * Shows one call in full: who it was with, buttons to call back and copy the number, the facts,
 * and earlier calls with the same party. openCallDetail() picks those earlier calls from a list
 * and sends them along with the route request, so the screen works on a snapshot and does not
 * search the history itself. The constructor resolves the party first and then stacks the sections
 * from top to bottom, leaving out those without content. Only the call tile keeps following live
 * state, namely whether the phone can dial.
 */
#include "app/screens/history/call_detail_screen.h"

#include "app/screens/history/call_action_tile.h"
#include "app/shell/app_tab_bar.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_choice_records.h"
#include "design/pbx_facts_card.h"
#include "design/pbx_group_card.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon.h"
#include "design/pbx_snack_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/client_contact.h"
#include "features/contacts/directory_lists.h"
#include "features/contacts/team_member.h"
#include "features/history/call_wording.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

const QMargins kSectionPadding{4, 20, 4, 8};

// Returns a widget without a parent; the layout or card it is put into has to take it over. The
// caller passes the present time in, so that all rows of one list are worded against the same
// moment.
QWidget *earlierRow(const AppLocalizations &l10n, const HistoryCall &call, const QDateTime &now)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    const bool missed = call.missed();
    // A radius of 18 on a box of 36 x 36 makes a circle.
    auto *mark = new PbxBox([](const PbxTheme &t) { return t.colors.muted; }, 18);
    mark->setFixedSize(36, 36);
    auto *markLayout = new QVBoxLayout(mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    // The arrow tells the direction and the colour whether the call was missed. The flag is copied
    // into the style function, which can run again after the call reference is gone.
    markLayout->addWidget(
        new PbxIcon(
            call.flow == CallFlow::incoming ? lucide::phoneIncoming : lucide::phoneOutgoing, 18,
            [missed](const PbxTheme &t) { return missed ? t.colors.danger : t.colors.textMuted; }),
        0, Qt::AlignCenter);
    line->addWidget(mark);
    const QDateTime started = call.startedAt.toDateTime();
    const QString when =
        formatCallDay(l10n, started, now) + QStringLiteral(", ") + formatCallTime(l10n, started);
    const QString summary = describeCall(l10n, call);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new PbxText(when);
    title->setStyleFn([](const PbxTheme &t) { return t.text.bodyLarge; });
    auto *subtitle = new PbxText(summary);
    subtitle->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    texts->addWidget(title);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    // Read as one unit.
    for (QWidget *part : {static_cast<QWidget *>(title), static_cast<QWidget *>(subtitle)})
        setPbxAccessibleRole(part, PbxAccessibleRole::hidden);
    // The row's own name carries the text of both hidden labels, so a change to what they show has
    // to go into that name too.
    setPbxAccessibleRole(row, PbxAccessibleRole::container);
    row->setAccessibleName(when + QStringLiteral(", ") + summary);
    return row;
}

} // namespace

// Keeps the order of the list. For a call at 10:00 and entries of the same party at 11:00, 10:00,
// 09:00 and 08:00, it returns 09:00 and 08:00. The time test is strict, so another call that began
// at the same instant is left out. Parties are compared as stored, so one number written in two
// ways counts as two.
QList<HistoryCall> earlierCallsOf(const HistoryCall &call, const QList<HistoryCall> &list)
{
    QList<HistoryCall> earlier;
    for (const HistoryCall &other : list) {
        if (other.id != call.id && other.counterparty == call.counterparty &&
            other.startedAt < call.startedAt)
            earlier.append(other);
    }
    return earlier;
}

void openCallDetail(ProviderContainer &container, const HistoryCall &call,
                    const QList<HistoryCall> &list)
{
    // The earlier calls are worked out now, while the list is at hand; the request carries them to
    // the screen.
    container.read(routeRequestsProvider)
        ->push(Routes::historyCall(), CallDetailRequest{call, earlierCallsOf(call, list)});
}

// The party has to be resolved before any section is built, since headerCard() and tiles() take
// the name from it. The contact and team lists are read once and not watched, so a name that loads
// later does not appear on an open page.
CallDetailScreen::CallDetailScreen(ProviderContainer &container, HistoryCall call,
                                   QList<HistoryCall> earlier, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_call(std::move(call))
    , m_earlierCalls(std::move(earlier))
{
    // The same resolver over the same lists as the history row (empty while they load).
    m_party = resolveCallParty(
        m_call,
        container.read(clientContactsProvider)->state().value.value_or(QList<ClientContact>{}),
        container.read(teamListProvider)->state().value.value_or(QList<TeamMember>{}));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(topBar());

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, which the hidden horizontal scroll bar depends on:
    // nothing could be scrolled into view sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(0);
    column->addWidget(headerCard());
    // A call without a number leaves nothing to dial or copy, so both tiles are left out along
    // with their spacing.
    if (!m_call.counterparty.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(tiles());
    }
    column->addWidget(
        new PbxGroupHeader(AppLocalizations::of(this).historyThisCall(), kSectionPadding));
    column->addWidget(facts());
    if (!m_earlierCalls.isEmpty())
        column->addWidget(earlierCalls());
    column->addStretch(1);
    scroll->setWidget(body);
    // Both fills are switched off so that the page's own background shows through. This has to
    // follow setWidget(), which turns the body's automatic fill on.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    page->addWidget(scroll, 1);

    // Phones show the tab bar under the page.
    const AppOs os = container.read(platformCapabilitiesProvider).os;
    // Any system other than these two counts as a phone here.
    if (os != AppOs::macos && os != AppOs::windows)
        page->addWidget(new AppTabBar(container, Routes::history(), this));
}

QWidget *CallDetailScreen::topBar()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(8);
    auto *leading = PbxButton::iconButton(lucide::chevronLeft, l10n.loginBack(), bar);
    // The hook is looked up at the click, not now, because setOnClose() can only be called once
    // the constructor has returned. With no hook set, the screen takes itself for a routed page
    // and pops it.
    connect(leading, &PbxButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
        else
            m_container.read(routeRequestsProvider)->pop();
    });
    row->addWidget(leading);
    auto *title = new PbxText(l10n.historyDetailTitle(), bar);
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge; });
    title->setHeading(true);
    row->addWidget(title, 1);
    return bar;
}

QWidget *CallDetailScreen::headerCard()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 16, this);
    card->setBorder([](const PbxTheme &t) { return t.colors.border; });
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(8);
    auto *avatar = new PbxAvatar(72, card);
    avatar->setObjectName(QStringLiteral("call-detail-avatar"));
    // Square for a client, round for a colleague, as in the row.
    avatar->setSquare(!m_party || m_party->isClient);
    // A party that could not be resolved gets the square shape too, with a phone icon in place of
    // a name.
    if (m_party)
        avatar->setName(m_party->name);
    else
        avatar->setIcon(lucide::phone);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *title = new PbxText(m_party ? m_party->name : callTitle(l10n, m_call), card);
    title->setStyleFn([](const PbxTheme &t) { return t.text.headlineSmall; });
    title->setAlignment(Qt::AlignHCenter);
    title->setHeading(true);
    column->addWidget(title);
    // The number gets a line of its own only when a resolved name has taken the title; otherwise
    // callTitle() has worded the title from the call itself.
    if (!m_call.counterparty.isEmpty() && m_party) {
        auto *number = new PbxText(formatPhoneNumber(m_call.counterparty), card);
        number->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
        number->setAlignment(Qt::AlignHCenter);
        column->addWidget(number);
    }
    return card;
}

QWidget *CallDetailScreen::tiles()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // The action holds copies of the number and name and a guarded pointer to the container, so it
    // does not reach back into the screen. An unresolved party passes an empty name on to call().
    QPointer<ProviderContainer> at = &m_container;
    const QString number = m_call.counterparty;
    const QString name = m_party ? m_party->name : QString();
    m_callTile = new CallActionTile(
        lucide::phone, l10n.historyCall(),
        [at, number, name] {
            if (at)
                at->read(phoneCallsProvider)->call(number, name);
        },
        true, row);
    const auto canDial = [](const PhoneState &phone) { return phone.canDial(); };
    // The first value is set by hand and later ones arrive through select(), both by the same
    // test, so they cannot drift apart. The tile itself is the owner of the subscription, which
    // makes its bare pointer in the callback good for as long as the callback can run.
    m_callTile->setAllowed(canDial(m_container.read(phoneControllerProvider)->state()));
    m_container.select(m_callTile, phoneControllerProvider, canDial,
                       [tile = m_callTile](bool dial) { tile->setAllowed(dial); });
    m_copyTile = new CallActionTile(
        lucide::copy, l10n.historyCopyNumber(), [this] { copyNumber(); }, false, row);
    line->addWidget(m_callTile, 1);
    line->addWidget(m_copyTile, 1);
    return row;
}

void CallDetailScreen::copyNumber()
{
    // Copies the number as stored, not in the spaced form that the header shows through
    // formatPhoneNumber().
    QGuiApplication::clipboard()->setText(m_call.counterparty);
    // The clipboard write is synchronous here, so the page is still the one shown.
    showPbxSnack(this, AppLocalizations::of(this).historyNumberCopied());
}

QWidget *CallDetailScreen::facts()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QDateTime started = m_call.startedAt.toDateTime();
    QList<PbxFact> facts{
        {l10n.historyDirection(), callKind(l10n, m_call)},
        {l10n.historyWhen(),
         formatCallDay(l10n, started, m_container.read(appClockProvider)->now()) +
             QStringLiteral(", ") + formatCallTime(l10n, started)},
    };
    // An unanswered call has no duration row at all, rather than one of zero. For an answered one,
    // 125 seconds are passed on as 2 minutes and 5 seconds.
    if (m_call.answered) {
        facts.append(
            {l10n.historyDuration(),
             l10n.historyDurationValue(m_call.billableSeconds / 60, m_call.billableSeconds % 60)});
    }
    return new PbxFactsCard(facts, 48, 14, 15, this);
}

// Called only when there are earlier calls, so the header never stands over an empty card.
QWidget *CallDetailScreen::earlierCalls()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_earlier = new QWidget(this);
    auto *column = new QVBoxLayout(m_earlier);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PbxGroupHeader(l10n.historyEarlier(), kSectionPadding));
    QList<QWidget *> rows;
    // Read once for the whole list: reading it per row could word two calls of the same day
    // differently around midnight.
    const QDateTime now = m_container.read(appClockProvider)->now();
    for (const HistoryCall &call : m_earlierCalls)
        rows.append(earlierRow(l10n, call, now));
    column->addWidget(new PbxGroupCard(rows, 64));
    return m_earlier;
}

} // namespace halvestra
