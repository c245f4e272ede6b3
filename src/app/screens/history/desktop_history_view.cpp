/*
 * Shows the call history as a table that is worked out anew from provider state. A change in the
 * history, the team or the client book runs reindex() and then render(), while a search, filter or
 * dialling change runs render() alone over the existing index. render() turns m_index into
 * m_table, builds the view above the rows and gives the list one height per line; the list then
 * asks buildLine() for a widget by position in that same m_table. So m_index has to be current
 * before render(), and m_table has to match the heights last handed to the list.
 */
#include "app/screens/history/desktop_history_view.h"

#include "app/screens/history/desktop_history_row.h"
#include "design/desktop_drag_area.h"
#include "design/desktop_search_field.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_segmented.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/directory_lists.h"
#include "features/history/desktop_history_controller.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

using Col = DesktopHistoryColumns;
constexpr int kHeaderHeight = 64;
constexpr int kHeadRowHeight = 36;
// render() reserves this height for a day line and dayRow() fixes its widget to the same value, so
// both have to use this constant.
constexpr int kDayHeight = 36;
// Height of the extra line that render() appends for the show-more button.
constexpr int kMoreHeight = 64;

// The column heads, painted in the columns of the rows.
class HeadRow : public QWidget
{
public:
    explicit HeadRow(QWidget *parent)
        : QWidget(parent)
    {
        const AppLocalizations &l10n = AppLocalizations::of(parent);
        // paintEvent() picks these by position, so they have to stay in the order of the columns
        // from left to right.
        m_heads = {l10n.desktopHistoryWho(), l10n.desktopHistoryNumber(), l10n.desktopHistoryType(),
                   l10n.desktopHistoryTime(), l10n.desktopHistoryLength()};
        setFixedHeight(kHeadRowHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PbxTheme &theme = pbxThemeOf(this);
        QPainter painter(this);
        painter.fillRect(rect(), theme.colors.surface);
        // The one-pixel rule along the bottom comes after the surface fill, which would otherwise
        // cover it.
        painter.fillRect(QRect(0, height() - 1, width(), 1), theme.colors.border);
        const PbxTextStyle style =
            theme.text.labelMedium.withWeight(600).withColor(theme.colors.textMuted);
        // Time and length are measured back from the right edge, the other columns forward from
        // the left. The kind column between them takes the width that is left, so it is the one
        // that grows with the table.
        const qreal lengthAt = width() - Col::action - Col::length;
        const qreal timeAt = lengthAt - Col::time;
        const qreal kindAt = Col::icon + Col::who + Col::number;
        paintPbxLine(painter, QRectF(Col::icon, 0, Col::who, height()), m_heads[0], style);
        paintPbxLine(painter, QRectF(Col::icon + Col::who, 0, Col::number, height()), m_heads[1],
                     style);
        paintPbxLine(painter, QRectF(kindAt, 0, timeAt - kindAt, height()), m_heads[2], style);
        paintPbxLine(painter, QRectF(timeAt, 0, Col::time, height()), m_heads[3], style,
                     Qt::AlignRight);
        paintPbxLine(painter, QRectF(lengthAt, 0, Col::length, height()), m_heads[4], style,
                     Qt::AlignRight);
    }

private:
    QStringList m_heads;
};

QWidget *dayRow(const QString &day, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setFixedHeight(kDayHeight);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    auto *text = new PbxText(day, row);
    text->setStyleFn([](const PbxTheme &t) {
        return t.text.labelMedium.withWeight(600).withColor(t.colors.textMuted);
    });
    text->setHeading(true);
    line->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

// Gives an empty list while the provider holds no value, so reindex() can run before the client
// book is loaded. The watch on the same provider resolves the parties again once it changes.
QList<ClientContact> loadedClients(ProviderContainer &container)
{
    const auto &clients = container.read(clientContactsProvider)->state();
    return clients.value.value_or(QList<ClientContact>{});
}

// Same fallback as for the clients, but here the object that is read holds the value itself,
// without a state() step.
QList<TeamMember> loadedTeam(ProviderContainer &container)
{
    return container.read(teamProvider).value.value_or(QList<TeamMember>{});
}

} // namespace

// Builds the header and the table first, then subscribes, and fills the view last, because
// render() needs both m_list and a current m_index.
DesktopHistoryView::DesktopHistoryView(ProviderContainer &container, bool missedOnly,
                                       std::function<void(bool)> onFilter, OpenCall onOpen,
                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_missedOnly(missedOnly)
    , m_onFilter(std::move(onFilter))
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("desktop-history"));
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 16, 0);
    headerRow->setSpacing(12);
    auto *title = new PbxText(l10n.desktopHistoryTitle());
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge; });
    title->setHeading(true);
    headerRow->addWidget(new DesktopDragArea(title, header), 1, Qt::AlignVCenter);
    // Segment 0 is all calls and segment 1 the missed ones; setMissedOnly() uses the same mapping.
    m_filter = new PbxSegmented(
        {{l10n.historyAll()}, {l10n.historyMissed()}}, missedOnly ? 1 : 0,
        [this](int index) {
            // The host decides; until it does the control shows its
            // own filter.
            m_filter->setSelected(m_missedOnly ? 1 : 0);
            // A host that accepts the choice answers through setMissedOnly(), which moves the
            // segment and renders. Without a callback the click changes nothing.
            if (m_onFilter)
                m_onFilter(index == 1);
        },
        header);
    headerRow->addWidget(m_filter);
    m_search = new DesktopSearchField(
        l10n.desktopHistorySearchHint(),
        [this](const QString &text) {
            // The text is kept as typed; leadingView() trims it only to tell whether a search is
            // on.
            m_query = text;
            render();
        },
        header);
    m_search->setFixedWidth(240);
    headerRow->addWidget(m_search);
    column->addWidget(header);

    // The table keeps its minimum width and scrolls sideways in a narrower view.
    auto *sideways = new QScrollArea(this);
    sideways->setFrameShape(QFrame::NoFrame);
    sideways->setWidgetResizable(true);
    // Vertical scrolling belongs to m_list inside the table, so the column heads stay in place
    // above the rows.
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget() below makes the scroll area its owner.
    auto *tableBox = new QWidget;
    tableBox->setMinimumWidth(Col::minTable);
    auto *tableColumn = new QVBoxLayout(tableBox);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    sideways->setWidget(tableBox);
    // setWidget turns the fill on; the view paints the surface below.
    tableBox->setAutoFillBackground(false);
    tableColumn->addWidget(new HeadRow(tableBox));
    m_list = new PbxLazyList(tableBox);
    m_list->setObjectName(QStringLiteral("desktop-history-table"));
    // The list's viewport and content stay unfilled as well, so the surface painted by
    // paintEvent() shows through.
    m_list->viewport()->setAutoFillBackground(false);
    if (QWidget *content = m_list->widget())
        content->setAutoFillBackground(false);
    tableColumn->addWidget(m_list, 1);
    column->addWidget(sideways, 1);

    // Has to be set before the first render(), since a row takes the value when it is built.
    m_canDial = container.read(phoneControllerProvider)->state().canDial();
    // All three sources feed m_index, so it is rebuilt before the table is laid out again.
    const auto dataChanged = [this](const auto &) {
        reindex();
        render();
    };
    container.watch(this, desktopHistoryProvider, dataChanged);
    container.watch(this, teamProvider, dataChanged);
    container.watch(this, clientContactsProvider, dataChanged);
    // A row gets its dialling state in its constructor, so a change here means new rows. Selecting
    // canDial() alone keeps the rest of the phone state out of it.
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.canDial(); },
        [this](bool canDial) {
            m_canDial = canDial;
            render();
        });
    reindex();
    render();
}

DesktopHistoryView::~DesktopHistoryView() = default;

void DesktopHistoryView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), pbxColorsOf(this).surface);
}

// Takes the host's decision. An equal value returns early and rebuilds nothing; the index does not
// depend on the filter, so render() is enough for a new one.
void DesktopHistoryView::setMissedOnly(bool missedOnly)
{
    if (m_missedOnly == missedOnly)
        return;
    m_missedOnly = missedOnly;
    m_filter->setSelected(missedOnly ? 1 : 0);
    render();
}

DesktopHistoryController *DesktopHistoryView::controller() const
{
    return m_container.read(desktopHistoryProvider);
}

// Returns null when there is nothing to tell. Otherwise the parts stack in a fixed order: failure
// notice, source banner, then the spinner or the empty state. An unavailable source while loading
// gives the banner above the spinner. render() passes neither loading nor empty after a failure,
// so the notice is not followed by either.
QWidget *DesktopHistoryView::leadingView(bool loading, bool empty)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const DesktopHistoryState &state = controller()->state();
    if (!state.failed && state.sourceAvailable && !loading && !empty)
        return nullptr;
    auto *box = new QWidget;
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(12);
    if (state.failed) {
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(
            new Notice(state.offline ? l10n.historyOffline() : l10n.historyUnreadable(), true, box),
            1);
        auto *again = new PbxButton(PbxButtonKind::text, l10n.tryAgain(), box);
        connect(again, &PbxButton::clicked, this, [this] { controller()->reload(); });
        line->addWidget(again, 0, Qt::AlignVCenter);
        rows->addLayout(line);
    }
    if (!state.sourceAvailable)
        rows->addWidget(new PbxInfoBanner(l10n.historySourceUnavailable(), QString(), lucide::info,
                                          nullptr, false, box));
    if (loading) {
        rows->addWidget(new PbxSpinner(box), 0, Qt::AlignHCenter);
    } else if (empty) {
        // Spaces alone do not count as a search.
        const bool searching = !m_query.trimmed().isEmpty();
        QString title = l10n.historyEmptyTitle();
        QString body = l10n.desktopHistoryEmptyBody();
        // The missed filter is tested before the search: with both on and nothing found, the text
        // speaks of missed calls, and the search wording appears only under All.
        if (m_missedOnly) {
            title = l10n.historyNoMissedTitle();
            body = l10n.historyNoMissedBody();
        } else if (searching) {
            title = l10n.desktopSearchNothing();
            body.clear();
        }
        rows->addWidget(new PbxEmptyState(m_missedOnly ? lucide::phoneIncoming : lucide::clock,
                                          title, body, box));
    }
    return box;
}

// A call list that is not there yet is indexed as an empty one; render() tells the two apart by
// looking at state.calls itself.
void DesktopHistoryView::reindex()
{
    m_index = DesktopHistoryIndex(controller()->state().calls.value_or(QList<HistoryCall>{}),
                                  loadedClients(m_container), loadedTeam(m_container));
}

// The order matters: the table decides whether the view is empty, that decides the leading view,
// and setItems() comes last because its callback reads m_table.
void DesktopHistoryView::render()
{
    const DesktopHistoryState &state = controller()->state();
    m_table = desktopHistoryTable(AppLocalizations::of(this), m_index, m_missedOnly, m_query,
                                  m_container.read(appClockProvider)->now());
    // No list and no failure means the answer is still awaited, while a list that leaves no calls
    // in the table means empty. The two cannot both hold, and a failure rules out both.
    const bool loading = !state.calls && !state.failed;
    const bool empty = state.calls && m_table.calls.isEmpty() && !state.failed;
    m_leading = leadingView(loading, empty);
    m_list->setLeading(m_leading);
    // Compares the whole index, not the filtered table, with the total. With 50 entries of 120 and
    // 3 calls left by a search the button is offered; with no call left it is not, whatever the
    // total.
    m_offersMore = !m_table.calls.isEmpty() && m_index.entries().size() < state.total;
    std::vector<int> heights;
    heights.reserve(size_t(m_table.lines.size()) + 1);
    // One height for each line in the same order, since the position in this vector is the index
    // buildLine() receives.
    for (const DesktopHistoryLine &line : m_table.lines)
        heights.push_back(line.isDay() ? kDayHeight : DesktopHistoryRow::rowHeight);
    if (m_offersMore)
        heights.push_back(kMoreHeight);
    m_list->setItems(std::move(heights),
                     [this](int index, QWidget *parent) { return buildLine(index, parent); });
}

// Builds the widget for one position of the list from the current m_table. The position just past
// the lines exists only when render() added kMoreHeight: with 12 lines, index 12 is the show-more
// button.
QWidget *DesktopHistoryView::buildLine(int index, QWidget *parent)
{
    if (index == m_table.lines.size()) {
        auto *box = new QWidget(parent);
        auto *row = new QHBoxLayout(box);
        auto *more = new PbxButton(PbxButtonKind::outlined,
                                   AppLocalizations::of(this).historyShowMore(), box);
        connect(more, &PbxButton::clicked, this, [this] { controller()->showMore(); });
        row->addWidget(more, 0, Qt::AlignCenter);
        return box;
    }
    const DesktopHistoryLine &line = m_table.lines[index];
    if (line.isDay())
        return dayRow(line.day, parent);
    auto *row = new DesktopHistoryRow(*line.call, line.party, m_canDial, parent);
    // The table's calls are read at the click rather than captured here, so the host gets the list
    // as it then stands.
    connect(row, &DesktopHistoryRow::opened, this, [this, row] {
        if (m_onOpen)
            m_onOpen(row->call(), m_table.calls);
    });
    // Copied because line refers into m_table, which the next render() replaces. Without a party
    // the number is dialled with an empty name.
    const std::optional<CallParty> party = line.party;
    connect(row, &DesktopHistoryRow::callBackClicked, this, [this, row, party] {
        m_container.read(phoneCallsProvider)
            ->call(row->call().counterparty, party ? party->name : QString());
    });
    return row;
}

} // namespace halvestra
