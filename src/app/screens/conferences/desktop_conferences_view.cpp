/*
 * Shows the rooms as a table under a draggable header, with a side panel for the selected room.
 * The selection is kept as a room id, and render() looks it up in the current provider state,
 * rebuilds the panel and then calls renderBody() for the scrolled part. Changes of the rooms, the
 * selection or the ability to dial go through render(), while a resize that changes the column set
 * needs just renderBody(). Rows and panel get their actions as callbacks when they are made, which
 * is why a change of m_canDial rebuilds them. Joining from either place ends in join().
 */
#include "app/screens/conferences/desktop_conferences_view.h"

#include "app/screens/conferences/desktop_room_panel.h"
#include "design/desktop_drag_area.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_rule.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/conferences/conference_room.h"
#include "features/phone/call_conference.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_exception.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int kHeaderHeight = 64;
constexpr int kHeadRow = 36;

// A width of 0 leaves the label flexible, for the name column that takes the remaining space.
PbxText *headLabel(const QString &text, int width, QWidget *parent)
{
    auto *label = new PbxText(text, parent);
    label->setMaxLines(1);
    label->setStyleFn([](const PbxTheme &t) {
        return t.text.labelMedium.withWeight(600).withColor(t.colors.textMuted);
    });
    if (width > 0) {
        // A one-line text gives up its width to the row unless its column is fixed.
        label->setFixedWidth(width);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    return label;
}

} // namespace

DesktopConferencesView::DesktopConferencesView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("desktop-conferences"));
    // Texts are looked up through the parent when there is one, otherwise through the view itself.
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    m_main = new QWidget(this);
    auto *column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(m_main);
    header->setFixedHeight(kHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 20, 0);
    auto *title = new PbxText(l10n.shellCallsConferences());
    title->setHeading(true);
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge; });
    headerRow->addWidget(title, 1, Qt::AlignVCenter);
    m_newConference = new PbxButton(PbxButtonKind::filled, l10n.conferenceNew(), header);
    m_newConference->setObjectName(QStringLiteral("new-conference"));
    m_newConference->setGlyph(lucide::users);
    m_newConference->setMinimumHeightOverride(36);
    m_newConference->setFixedHeight(36);
    connect(m_newConference, &PbxButton::clicked, this, [this] {
        m_container.read(phoneCallsProvider)
            ->startAdHocConference(AppLocalizations::of(this).conferenceAdHocName());
    });
    headerRow->addWidget(m_newConference, 0, Qt::AlignVCenter);
    // The whole bar moves the window.
    column->addWidget(new DesktopDragArea(header, m_main));
    column->addWidget(new PbxRule(Qt::Horizontal, m_main));
    m_scroll = new QScrollArea(m_main);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The column set depends on the viewport's width, which can change without the view itself
    // being resized, for example when the side panel opens. resizeEvent() would miss that.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);
    m_row->addWidget(m_main, 1);

    // Must be set before the first render() below, which decides from it whether rows and panel
    // get a join callback.
    m_canDial = container.read(phoneControllerProvider)->state().canDial();
    m_newConference->setEnabled(m_canDial);
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.canDial(); },
        [this](bool canDial) {
            m_canDial = canDial;
            m_newConference->setEnabled(canDial);
            render();
        });
    container.watch(this, conferenceRoomsProvider,
                    [this](const AsyncValue<QList<ConferenceRoom>> &) { render(); });
    render();
}

void DesktopConferencesView::paintEvent(QPaintEvent *)
{
    // Gives the table its background too, since the scroll viewport and the body do not fill their
    // own.
    QPainter(this).fillRect(rect(), pbxColorsOf(this).surface);
}

QList<DesktopRoomRow *> DesktopConferencesView::rows() const
{
    return m_body ? m_body->findChildren<DesktopRoomRow *>() : QList<DesktopRoomRow *>{};
}

void DesktopConferencesView::selectRoom(std::optional<QString> id)
{
    // Selecting the same room again keeps the panel as it is and avoids a rebuild. An empty id
    // clears the selection and closes the panel.
    if (id == m_selectedRoomId)
        return;
    m_selectedRoomId = std::move(id);
    render();
}

void DesktopConferencesView::join(const ConferenceRoom &room)
{
    m_container.read(phoneCallsProvider)
        ->callRoom(room.number, room.name, CallConference{room.number, room.pinRequired});
}

// A resize that keeps the same column set costs no rebuild. The event still goes to the base
// class, so the viewport handles it as usual.
bool DesktopConferencesView::eventFilter(QObject *watched, QEvent *event)
{
    // The columns follow the table's width.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize &&
        DesktopRoomColumns::forWidth(m_scroll->viewport()->width()) != m_columns)
        renderBody();
    return QWidget::eventFilter(watched, event);
}

void DesktopConferencesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_panel)
        placePanel();
}

// A 600 px view gives 240, raised to 280; 800 gives 320; 1000 gives 400, cut to 360. The panel
// must exist, which resizeEvent() checks and render() ensures by creating it first.
void DesktopConferencesView::placePanel()
{
    // 40 % of the view, from 280 to 360 px.
    m_panel->setFixedWidth(std::clamp(int(width() * 0.4), 280, 360));
}

void DesktopConferencesView::render()
{
    const AsyncValue<QList<ConferenceRoom>> rooms =
        m_container.read(conferenceRoomsProvider)->state();
    // Looking the id up afresh also brings changed room details into the panel. If the room is no
    // longer in the list, the panel closes but the id is kept, so the panel returns should the
    // room come back.
    std::optional<ConferenceRoom> selected;
    if (m_selectedRoomId && rooms.hasValue()) {
        for (const ConferenceRoom &room : *rooms.value) {
            if (room.id == *m_selectedRoomId) {
                selected = room;
                break;
            }
        }
    }
    // The panel is made anew for each room; the old one may be running the click that got here.
    for (QWidget *old : {static_cast<QWidget *>(m_panel.data()), m_divider.data()}) {
        if (old) {
            // Deletion waits for the event loop, so the old widgets are taken out of the row and
            // hidden now; otherwise they would stand beside their replacements for a moment.
            m_row->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    // The old widgets still exist at this point, so their pointers do not clear themselves yet.
    // Without this, a view left with no selection would go on treating the old panel as the
    // current one.
    m_panel = nullptr;
    m_divider = nullptr;
    if (selected) {
        m_divider = new PbxRule(Qt::Vertical, this);
        m_row->addWidget(m_divider);
        const ConferenceRoom room = *selected;
        std::function<void()> onJoin;
        // While the phone cannot dial the callback stays empty. The room is captured by value
        // because the panel outlives this function.
        if (m_canDial)
            onJoin = [this, room] { join(room); };
        m_panel = new DesktopRoomPanel(
            room, onJoin, [this] { selectRoom(std::nullopt); }, this);
        placePanel();
        m_row->addWidget(m_panel);
        m_divider->show();
        m_panel->show();
    }
    // If the panel's arrival or removal then changes the viewport's width, the resize reaches
    // eventFilter(), which rebuilds the body again when the column set differs.
    renderBody();
}

void DesktopConferencesView::renderBody()
{
    // The columns are set before buildBody(), because the table head and the rows are both laid
    // out from m_columns.
    m_columns = DesktopRoomColumns::forWidth(m_scroll->viewport()->width());
    QWidget *body = buildBody();
    // takeWidget() releases the old body without deleting it. setWidget() alone would delete it
    // immediately, possibly while one of its rows or its retry button is still handling the click
    // that led here.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(body);
    m_body = body;
}

QWidget *DesktopConferencesView::buildBody()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const AsyncValue<QList<ConferenceRoom>> rooms =
        m_container.read(conferenceRoomsProvider)->state();
    // Made under the view so that its parts can look up their texts; the scroll area becomes its
    // parent in renderBody().
    auto *body = new QWidget(this);
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    // An error counts only when there is no value, so rooms held from earlier stay in the table if
    // a later fetch fails.
    if (!rooms.hasValue() && rooms.hasError()) {
        auto *failure = new QWidget(body);
        auto *failureColumn = new QVBoxLayout(failure);
        failureColumn->setContentsMargins(20, 16, 20, 8);
        failureColumn->setSpacing(8);
        failureColumn->addWidget(new Notice(isUnansweredApiFailure(rooms.error)
                                                ? l10n.conferenceOffline()
                                                : l10n.conferenceUnreadable(),
                                            true, failure));
        auto *again = new PbxButton(PbxButtonKind::text, l10n.tryAgain(), failure);
        again->setObjectName(QStringLiteral("rooms-try-again"));
        connect(again, &PbxButton::clicked, this,
                [this] { refreshFuture(m_container, conferenceRoomsProvider); });
        failureColumn->addWidget(again, 0, Qt::AlignLeft);
        column->addWidget(failure);
    } else if (!rooms.hasValue()) {
        // This stretch and the one at the end share the free height and centre the spinner. The
        // other states have just the final stretch, which keeps them at the top.
        column->addStretch(1);
        column->addWidget(new PbxSpinner(body), 0, Qt::AlignCenter);
    } else {
        column->addWidget(buildTable());
    }
    column->addStretch(1);
    return body;
}

QWidget *DesktopConferencesView::buildTable()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The value is dereferenced without a check, so this may be called only when the state has
    // one, as buildBody() makes sure.
    const QList<ConferenceRoom> rooms = *m_container.read(conferenceRoomsProvider)->state().value;
    auto *table = new QWidget(this);
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QWidget(table);
    head->setFixedHeight(kHeadRow);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(20, 0, 20, 0);
    headRow->setSpacing(0);
    // The fixed widths come from DesktopRoomColumns, which the rows also receive, and the name
    // column stretches. The optional labels follow the same m_columns flags that are passed to the
    // rows, so head and rows agree on what is shown.
    headRow->addWidget(headLabel(l10n.desktopRoomsRoom(), DesktopRoomColumns::room, head));
    headRow->addWidget(headLabel(l10n.desktopRoomsName(), 0, head), 1);
    if (m_columns.participantsShown)
        headRow->addWidget(
            headLabel(l10n.desktopRoomsParticipants(), DesktopRoomColumns::participants, head));
    if (m_columns.accessShown)
        headRow->addWidget(headLabel(l10n.desktopRoomsAccess(), DesktopRoomColumns::access, head));
    // The action column has no heading, but its width is kept free so that the name column does
    // not stretch over it.
    headRow->addSpacing(DesktopRoomColumns::action);
    column->addWidget(head);
    column->addWidget(new PbxRule(Qt::Horizontal, table));

    // An empty list keeps the table head and shows a banner below it; the row loop then adds
    // nothing.
    if (rooms.isEmpty()) {
        auto *banner = new QWidget(table);
        auto *bannerColumn = new QVBoxLayout(banner);
        bannerColumn->setContentsMargins(20, 16, 20, 0);
        bannerColumn->addWidget(new PbxInfoBanner(l10n.conferenceEmpty(), QString(), lucide::info,
                                                  nullptr, false, banner));
        column->addWidget(banner);
    }
    for (const ConferenceRoom &room : rooms) {
        std::function<void()> onJoin;
        if (m_canDial)
            onJoin = [this, room] { join(room); };
        // The callback gets its own copy of the id, since it runs long after the loop. With no
        // selection, the comparison of m_selectedRoomId with a room's id is false, so no row is
        // marked.
        const QString id = room.id;
        column->addWidget(new DesktopRoomRow(
            room, m_columns, m_selectedRoomId == room.id, [this, id] { selectRoom(id); }, onJoin,
            table));
    }

    // The note closes the table whether or not there are rooms.
    auto *note = new QWidget(table);
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(20, 16, 20, 0);
    noteRow->setSpacing(8);
    noteRow->addWidget(
        new PbxIcon(
            lucide::info, 16, [](const PbxTheme &t) { return t.colors.textMuted; }, note),
        0, Qt::AlignTop);
    auto *text = new PbxText(l10n.desktopRoomsNewNote(), note);
    text->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    noteRow->addWidget(text, 1);
    column->addWidget(note);
    return table;
}

} // namespace halvestra
