/*
 * Shows the call history as a lazy list: a leading block with the filter, notices and empty
 * states, then day headings, call rows and, if more can be loaded, a button. refresh() asks the
 * feed to reload, the feed's stateChanged signal calls render(), and render() rebuilds the leading
 * block and the items from the feed's state. Changes of the directory, the phone's connecting flag
 * and the user's number take the same path. The filter works on the calls already loaded, so
 * switching it starts no load.
 */
#include "app/screens/history/history_screen.h"

#include "app/screens/history/call_detail_screen.h"
#include "app/screens/history/history_call_row.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_pull_to_refresh.h"
#include "design/pbx_quiet_filter.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/auth/sign_in_status.h"
#include "features/contacts/directory_lists.h"
#include "features/history/call_party.h"
#include "features/history/call_wording.h"
#include "features/history/history_feed.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_number_format.h"
#include "features/phone/phone_status.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

const QMargins kDayPadding{20, 16, 20, 6};
constexpr int kDividerIndent = 76;
// Has to cover the padded button built in fillItems: 14 px above and below leave 48 px for the
// button itself.
constexpr int kShowMoreHeight = 76;

// The list needs row heights before it builds the rows, so a throwaway heading is measured once
// and the result kept for the rest of the run. The padding has to be the one the real headings
// get, or they would not fit their slots.
int dayHeaderHeight()
{
    static const int height =
        PbxGroupHeader(QStringLiteral("Today"), kDayPadding).sizeHint().height();
    return height;
}

QWidget *padded(QWidget *child, QMargins margins, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margins);
    layout->addWidget(child);
    return frame;
}

} // namespace

HistoryScreen::HistoryScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_feed(new HistoryFeed(container, this))
    , m_list(new PbxLazyList(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    new PbxPullToRefresh(m_list, [this] { refresh(); });

    // Only the names and numbers of the directory matter here, not the presence that changes
    // every few seconds, so a presence update rebuilds no row.
    const auto teamOf = [](const AsyncValue<QList<TeamMember>> &team) {
        return team.value.value_or(QList<TeamMember>{});
    };
    const auto clientsOf = [](const AsyncValue<QList<ClientContact>> &clients) {
        return clients.value.value_or(QList<ClientContact>{});
    };
    // Seeds the directory before the first render below, so rows can show resolved names at once
    // if the lists are already loaded.
    m_team = teamOf(container.read(teamListProvider)->state());
    m_clients = clientsOf(container.read(clientContactsProvider)->state());
    container.select(this, teamListProvider, teamOf, [this](const QList<TeamMember> &team) {
        m_team = team;
        render();
    });
    container.select(this, clientContactsProvider, clientsOf,
                     [this](const QList<ClientContact> &clients) {
                         m_clients = clients;
                         render();
                     });
    // The leading block shows a note while the phone is connecting; reducing the state to that one
    // flag keeps other phone changes from rebuilding the list.
    container.select(
        this, phoneControllerProvider,
        [](const PhoneState &phone) { return phone.status == PhoneStatus::connecting; },
        [this](bool) { render(); });
    container.select(
        this, signInStatusProvider, [](const SignInStatus &s) { return s.primaryNumber; },
        [this](const QString &) { render(); });
    connect(m_feed, &HistoryFeed::stateChanged, this, &HistoryScreen::render);

    render();
    refresh();
    m_reload = container.read(appClockProvider)->periodic(reloadInterval, [this] { refresh(); });
}

HistoryScreen::~HistoryScreen() = default;

PbxQuietFilter *HistoryScreen::filter() const
{
    return m_filter;
}

PbxButton *HistoryScreen::showMoreButton() const
{
    return m_showMore;
}

void HistoryScreen::refresh()
{
    m_feed->reload();
}

void HistoryScreen::setMissedOnly(bool on)
{
    if (on == m_missedOnly)
        return;
    m_missedOnly = on;
    render();
}

void HistoryScreen::render()
{
    m_list->setLeading(leading());
    fillItems();
}

QWidget *HistoryScreen::leading()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const HistoryFeedState &state = m_feed->state();
    const QList<HistoryCall> calls = state.calls.value_or(QList<HistoryCall>{});
    auto *leading = new QWidget(m_list);
    auto *column = new QVBoxLayout(leading);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Cleared first because the filter is built only under the condition below; filter() then
    // returns null when it is left out.
    m_filter = nullptr;
    // With Missed chosen the filter stays even when no call is loaded; without it the user would
    // have no way back to All.
    if (!calls.isEmpty() || m_missedOnly) {
        // Counts over the loaded calls, not the filtered ones, so the number beside Missed does
        // not depend on the setting.
        const int missed = int(std::count_if(
            calls.cbegin(), calls.cend(), [](const HistoryCall &call) { return call.missed(); }));
        const QList<PbxChoiceItem> items{
            {l10n.historyAll()},
            {l10n.historyMissed(), missed,
             missed > 0 ? l10n.historyMissedCount(missed) : QString()},
        };
        m_filter = new PbxQuietFilter(items, m_missedOnly ? 1 : 0, [this](int index) {
            // The filter rebuilds itself, so the change waits for its handler to return.
            QTimer::singleShot(0, this, [this, index] { setMissedOnly(index == 1); });
        });
        column->addWidget(padded(m_filter, QMargins(20, 12, 20, 4), leading));
    }
    if (state.failed) {
        auto *box = new QWidget;
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->addWidget(
            new Notice(state.offline ? l10n.historyOffline() : l10n.historyUnreadable(), true));
        auto *retry = new PbxButton(PbxButtonKind::text, l10n.tryAgain());
        connect(retry, &PbxButton::clicked, this, [this] { refresh(); });
        boxColumn->addWidget(retry, 0, Qt::AlignLeft);
        column->addWidget(padded(box, QMargins(20, 12, 20, 4), leading));
    }
    if (!state.sourceAvailable) {
        column->addWidget(
            padded(new PbxInfoBanner(l10n.historySourceUnavailable(), QString(), lucide::info),
                   QMargins(20, 12, 20, 4), leading));
    }
    // No list and no failure means the first load is still open. A loaded but empty list has a
    // value here and goes on to the branch below.
    if (!state.calls && !state.failed) {
        column->addWidget(new SkeletonRows(4, true, false, true));
        const bool connecting =
            m_container.read(phoneControllerProvider)->state().status == PhoneStatus::connecting;
        if (connecting) {
            auto *note = new PbxText(l10n.onDevice().historyConnectingNote());
            note->setAlignment(Qt::AlignHCenter);
            note->setStyleFn(
                [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
            column->addWidget(padded(note, QMargins(32, 12, 32, 12), leading));
        }
    } else if (state.sourceAvailable && !state.failed) {
        // The same test as in fillItems decides here, so an empty state cannot stand above call
        // rows.
        const bool anyShown =
            std::any_of(calls.cbegin(), calls.cend(),
                        [this](const HistoryCall &call) { return !m_missedOnly || call.missed(); });
        if (!anyShown && m_missedOnly) {
            column->addWidget(new PbxEmptyState(lucide::phone, l10n.historyNoMissedTitle(),
                                                l10n.historyNoMissedBody()));
        } else if (!anyShown) {
            const QString number =
                formatPhoneNumber(m_container.read(signInStatusProvider)->state().primaryNumber);
            auto *empty = new PbxEmptyState(lucide::phone, l10n.historyEmptyTitle(),
                                            l10n.historyEmptyBody(number));
            empty->setAction(l10n.historyOpenKeypad(), goTo(m_container, Routes::dialer()),
                             lucide::grid3x3);
            empty->setSecondaryAction(l10n.historyCallTeam(),
                                      goTo(m_container, Routes::contacts()));
            column->addWidget(empty);
        }
    }
    return leading;
}

void HistoryScreen::fillItems()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const HistoryFeedState &state = m_feed->state();
    QList<HistoryCall> shown;
    for (const HistoryCall &call : state.calls.value_or(QList<HistoryCall>{})) {
        if (!m_missedOnly || call.missed())
            shown.append(call);
    }

    // Rows keep the PBX's order; a heading starts wherever the day text changes.
    struct Item
    {
        // Three kinds share this struct: a set heading means a day heading, a call from 0 up means
        // a row, and an empty heading with call -1 means the button for more calls.
        QString heading; // a day heading when set, else the call at `call`
        int call = -1;
        bool dividerAbove = false;
    };
    m_shown = shown;
    std::vector<Item> items;
    std::vector<int> heights;
    // One reading of the clock for the whole pass, so two calls cannot get different day texts
    // because midnight fell between them.
    const QDateTime now = m_container.read(appClockProvider)->now();
    QString previous;
    // Items and heights grow in step, one height per item. Three calls with day texts A, A, B give
    // heading, row of 72, row of 73, heading, row of 72: the extra pixel is the divider, which the
    // first row after a heading does without.
    for (int i = 0; i < shown.size(); ++i) {
        const QString day = formatCallDay(l10n, shown[i].startedAt.toDateTime(), now);
        // The index test covers the first call, as there is no day before it. Later calls are
        // compared just with their predecessor, so A, B, A would give three headings.
        const bool starts = i == 0 || day != previous;
        if (starts) {
            items.push_back({day, -1, false});
            heights.push_back(dayHeaderHeight());
        }
        items.push_back({QString(), i, !starts});
        heights.push_back(HistoryCallRow::height + (starts ? 0 : 1));
        previous = day;
    }
    // Counts loaded calls before the filter, so the button can show under Missed even with no
    // missed call among them. With 50 loaded of 120 it shows, with 120 of 120 it does not.
    const qsizetype loaded = state.calls ? state.calls->size() : 0;
    const bool more = loaded < state.total;
    if (more) {
        items.push_back({QString(), -1, false});
        heights.push_back(kShowMoreHeight);
    }

    // Forgets the old button; the pointer is set again when the list builds that item, so
    // showMoreButton() stays null until then.
    m_showMore = nullptr;
    // The list is this screen's child, so it builds rows only while the screen exists.
    m_list->setItems(std::move(heights), [this, shown, items](int index, QWidget *parent) {
        // The lambda holds its own copies of the items and calls, so an index keeps its meaning
        // after the locals of fillItems are gone.
        const Item &item = items[size_t(index)];
        if (!item.heading.isEmpty())
            return static_cast<QWidget *>(
                new PbxGroupHeader(item.heading, kDayPadding, nullptr, parent));
        if (item.call < 0) {
            auto *button = new PbxButton(PbxButtonKind::outlined,
                                         AppLocalizations::of(parent).historyShowMore());
            connect(button, &PbxButton::clicked, this, [this] { m_feed->showMore(); });
            m_showMore = button;
            return padded(button, QMargins(20, 14, 20, 14), parent);
        }
        const HistoryCall &call = shown[item.call];
        auto *frame = new QWidget(parent);
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (item.dividerAbove)
            column->addWidget(new PbxRowDivider(kDividerIndent));
        // The tap handler holds copies of the call and of the list shown, plus this guarded
        // pointer, so it does nothing once the screen is gone.
        QPointer<HistoryScreen> self = this;
        // The party is looked up as the row is built, with the directory held at that moment; that
        // is why a changed directory calls render().
        column->addWidget(new HistoryCallRow(
            m_container, call, resolveCallParty(call, m_clients, m_team),
            [self, call, shown] {
                if (self)
                    openCallDetail(self->m_container, call, shown);
            },
            frame));
        return frame;
    });
}

} // namespace halvestra
