/*
 * Builds a scrolling page with a card that starts an ad hoc conference and, below it, a room list
 * that is replaced as a whole when the rooms provider changes. renderRooms() reads the provider's
 * state and shows a skeleton, a failure with a retry button, an empty banner or the rows. Whether
 * the phone can dial is kept in m_canDial: a change switches the card and the existing rows in
 * place, and new rows take it when they are made. Clicks go to the phone calls provider, and both
 * pulling down and the retry button lead to refresh().
 */
#include "app/screens/conferences/conferences_screen.h"

#include "app/screens/conferences/conference_room_row.h"
#include "app/screens/conferences/new_conference_card.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_pull_to_refresh.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/conferences/conference_room.h"
#include "features/phone/call_conference.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_exception.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

// Matches where a row's texts begin: 20 padding + 44 tile + 12 gap = 76. It must follow those
// sizes in the row.
constexpr int kDividerIndent = 76;

// The returned widget has no parent; the layout it is added to gives it one. The icon is aligned
// to the top so that it stays by the first line if the text wraps.
QWidget *pinHint(const QString &text)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(20, 12, 20, 12);
    line->setSpacing(8);
    line->addWidget(
        new PbxIcon(lucide::info, 16, [](const PbxTheme &t) { return t.colors.textMuted; }), 0,
        Qt::AlignTop);
    auto *hint = new PbxText(text);
    hint->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    line->addWidget(hint, 1);
    return row;
}

} // namespace

ConferencesScreen::ConferencesScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_scroll(new QScrollArea(this))
    , m_card(nullptr)
    , m_roomsHost(nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made under the screen so its parts find their texts before the scroll area adopts it.
    auto *body = new QWidget(this);
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(0);

    m_card = new NewConferenceCard(body);
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(20, 0, 20, 0);
    cardRow->addWidget(m_card);
    column->addLayout(cardRow);
    column->addWidget(new PbxGroupHeader(AppLocalizations::of(this).conferenceCompanyRooms(),
                                         QMargins(20, 20, 20, 6)));
    // This layout keeps the list's place between the header and the stretch, so renderRooms() can
    // swap the list without touching the rest of the column.
    m_roomsHost = new QVBoxLayout;
    m_roomsHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_roomsHost);
    column->addStretch(1);
    m_scroll->setWidget(body);

    // The handler checks a guarded pointer, so a click after the container is gone does nothing.
    QPointer<ProviderContainer> at = &container;
    const QString adHocName = AppLocalizations::of(this).conferenceAdHocName();
    connect(m_card, &NewConferenceCard::clicked, this, [at, adHocName] {
        if (at)
            at->read(phoneCallsProvider)->startAdHocConference(adHocName);
    });

    const auto canDial = [](const PhoneState &phone) { return phone.canDial(); };
    // Read before the first renderRooms() below, because new rows take their enabled state from
    // m_canDial.
    m_canDial = canDial(container.read(phoneControllerProvider)->state());
    m_card->setEnabled(m_canDial);
    container.select(this, phoneControllerProvider, canDial, [this](bool dial) {
        m_canDial = dial;
        m_card->setEnabled(dial);
        // The rows sit under the list widget once its layout has adopted them, so the search finds
        // them there. Before the first render there is no list and nothing to switch.
        if (m_rooms) {
            for (ConferenceRoomRow *row : m_rooms->findChildren<ConferenceRoomRow *>())
                row->setEnabled(dial);
        }
    });
    container.watch(this, conferenceRoomsProvider,
                    [this](const AsyncValue<QList<ConferenceRoom>> &) { renderRooms(); });
    new PbxPullToRefresh(m_scroll, [this] { refresh(); });
    renderRooms();
}

void ConferencesScreen::refresh()
{
    // Failures show in the list; nothing is reported here.
    refreshFuture(m_container, conferenceRoomsProvider);
}

void ConferencesScreen::renderRooms()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const AsyncValue<QList<ConferenceRoom>> rooms =
        m_container.read(conferenceRoomsProvider)->state();
    // The list may be replaced from inside one of its own buttons' handlers.
    if (m_rooms) {
        // deleteLater() waits for the event loop, so the old list is hidden at once; otherwise it
        // would show together with the new one.
        m_rooms->hide();
        m_rooms->deleteLater();
    }
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // A held value comes before an error in these branches: if the state has both, the rooms stay
    // on show and the failure notice is not used. The skeleton needs both to be absent.
    if (!rooms.hasValue() && !rooms.hasError()) {
        column->addWidget(new SkeletonRows(3, false, true, true));
    } else if (!rooms.hasValue()) {
        auto *failure = new QWidget;
        auto *failureColumn = new QVBoxLayout(failure);
        failureColumn->setContentsMargins(20, 8, 20, 8);
        // A request that got no answer gets the offline text; other failures get the unreadable
        // one.
        failureColumn->addWidget(new Notice(isUnansweredApiFailure(rooms.error)
                                                ? l10n.conferenceOffline()
                                                : l10n.conferenceUnreadable(),
                                            true));
        auto *retry = new PbxButton(PbxButtonKind::text, l10n.tryAgain());
        connect(retry, &PbxButton::clicked, this, [this] { refresh(); });
        failureColumn->addWidget(retry, 0, Qt::AlignLeft);
        column->addWidget(failure);
    } else if (rooms.value->isEmpty()) {
        auto *banner = new QWidget;
        auto *bannerColumn = new QVBoxLayout(banner);
        bannerColumn->setContentsMargins(20, 8, 20, 8);
        bannerColumn->addWidget(new PbxInfoBanner(l10n.conferenceEmpty(), QString(), lucide::info));
        column->addWidget(banner);
    } else {
        QPointer<ProviderContainer> at = &m_container;
        bool first = true;
        for (const ConferenceRoom &room : *rooms.value) {
            if (!first)
                column->addWidget(new PbxRowDivider(kDividerIndent));
            first = false;
            // The row looks up its limit text through its parent while it is constructed, and the
            // new list has no parent yet. It is therefore made under the screen, and addWidget()
            // then moves it into the list.
            auto *row = new ConferenceRoomRow(room, this);
            row->setEnabled(m_canDial);
            // The room is captured by value because the handler outlives this function's local
            // list.
            connect(row, &ConferenceRoomRow::clicked, this, [at, room] {
                if (at) {
                    at->read(phoneCallsProvider)
                        ->callRoom(room.number, room.name,
                                   CallConference{room.number, room.pinRequired});
                }
            });
            column->addWidget(row);
        }
        const bool anyPin =
            std::any_of(rooms.value->cbegin(), rooms.value->cend(),
                        [](const ConferenceRoom &room) { return room.pinRequired; });
        // One hint after the last row serves the whole list, however many rooms ask for a PIN.
        if (anyPin)
            column->addWidget(pinHint(l10n.conferencePinHint()));
    }
    m_rooms = view;
    // Adding the list to the host gives it a parent, so this must come before show(); a widget
    // without a parent would open as its own window. The explicit show() matters because the
    // screen may already be visible when the list is replaced.
    m_roomsHost->addWidget(view);
    view->show();
}

} // namespace halvestra
