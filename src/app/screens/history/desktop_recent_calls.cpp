/*
 * Shows the first loaded calls as clickable rows under day labels. DesktopRecentCalls keeps its
 * own copy of the call list, and render() replaces the whole list widget when that list or the
 * selected id changes. Grouping, names and wording are worked out there, so a row receives
 * finished texts and only paints them. Clients, team and clock are read during render() without a
 * subscription, so a change in them shows at the next rebuild.
 */
#include "app/screens/history/desktop_recent_calls.h"

#include "design/desktop_chrome.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/directory_lists.h"
#include "features/history/call_party.h"
#include "features/history/call_wording.h"
#include "features/history/desktop_call_wording.h"
#include "features/history/desktop_history_controller.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The text offsets in paintEvent() are made for this height: the title takes 7 to 27 and the
// subtitle 27 to 45.
constexpr int kRowHeight = 52;

QWidget *dayLabel(const QString &day, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(20, 12, 20, 4);
    auto *text = new PbxText(day, box);
    text->setHeading(true);
    text->setStyleFn([](const PbxTheme &t) {
        return t.text.labelMedium.withWeight(600).withColor(t.colors.textMuted);
    });
    row->addWidget(text);
    return box;
}

} // namespace

DesktopRecentCallRow::DesktopRecentCallRow(const HistoryCall &call, const QString &title,
                                           const QString &subtitle, const QString &time,
                                           bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_call(call)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_time(time)
    , m_selected(selected)
{
    // The row paints its texts and has no child labels, so the title and the kind of call are
    // passed on here as one string.
    setUpPbxPaintedButton(this, title + QStringLiteral(", ") +
                                    desktopCallKind(AppLocalizations::of(parent), call));
    // Fixed for the life of the row; a new selected id makes render() build new rows.
    setPbxAccessibleSelected(this, selected);
    setFixedHeight(kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize DesktopRecentCallRow::sizeHint() const
{
    return QSize(280, kRowHeight);
}

// Lays the row out from both edges: the badge at the left, the time at its measured width at the
// right, and the title and subtitle in between. In a row 280 wide with a time 40 wide, the text
// starts at 48 and gets 270 - 40 - 8 - 48 = 174.
void DesktopRecentCallRow::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath shape;
        const qreal radius = desktopControlRadius(this);
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, c.primarySoft);
    }
    const bool missed = m_call.missed();
    const QRectF badge(10, (height() - 28) / 2.0, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(missed ? c.dangerSoft : c.muted);
    painter.drawEllipse(badge);
    paintPbxIcon(painter, badge,
                 m_call.flow == CallFlow::incoming ? lucide::phoneIncoming : lucide::phoneOutgoing,
                 14, missed ? c.danger : c.textMuted);
    const QColor accent = c.primary;
    const PbxTextStyle timeStyle =
        theme.text.bodySmall.tabular().withColor(m_selected ? accent : c.textMuted);
    const qreal timeWidth = pbxTextWidth(m_time, timeStyle);
    const qreal right = width() - 10;
    paintPbxLine(painter, QRectF(right - timeWidth, 0, timeWidth, height()), m_time, timeStyle,
                 Qt::AlignRight);
    // QRectF::right() is x plus width, so 38 here; an integer QRect would give one less.
    const qreal left = badge.right() + 10;
    const qreal textWidth = right - timeWidth - 8 - left;
    paintPbxLine(painter, QRectF(left, 7, textWidth, 20), m_title,
                 theme.text.bodyMedium.withWeight(600).withColor(m_selected ? accent : c.text));
    // A missed call keeps the danger colour even when selected, while the title and the time turn
    // to the accent.
    const QColor under = missed ? c.danger : m_selected ? accent : c.textMuted;
    paintPbxLine(painter, QRectF(left, 27, textWidth, 18), m_subtitle,
                 theme.text.bodySmall.withColor(under));
}

DesktopRecentCalls::DesktopRecentCalls(ProviderContainer &container, QString selectedId,
                                       OpenCall onOpen, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_selectedId(std::move(selectedId))
    , m_onOpen(std::move(onOpen))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("recent-calls"));
    m_column->setContentsMargins(0, 8, 0, 0);
    m_column->setSpacing(0);
    // Used for the first read and for the subscription, so both treat a missing list as empty.
    const auto callsOf = [](const DesktopHistoryState &s) {
        return s.calls.value_or(QList<HistoryCall>{});
    };
    m_calls = callsOf(container.read(desktopHistoryProvider)->state());
    container.select(this, desktopHistoryProvider, callsOf,
                     [this](const QList<HistoryCall> &calls) {
                         m_calls = calls;
                         render();
                     });
    render();
}

// The same id returns early, which spares a rebuild of all rows.
void DesktopRecentCalls::setSelectedId(const QString &id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    render();
}

// Searches only the current list widget, so rows of a replaced list that still await deletion are
// left out.
QList<DesktopRecentCallRow *> DesktopRecentCalls::rows() const
{
    return m_list ? m_list->findChildren<DesktopRecentCallRow *>()
                  : QList<DesktopRecentCallRow *>{};
}

void DesktopRecentCalls::render()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // A row may be running the click that got here.
    if (m_list) {
        // deleteLater() keeps the old list alive until control is back in the event loop. Hiding
        // it takes it out of the layout at once, so the new list does not appear below it.
        m_list->hide();
        m_list->deleteLater();
    }
    m_days.clear();
    auto *list = new QWidget(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(2);
    const QList<ClientContact> clients =
        m_container.read(clientContactsProvider)->state().value.value_or(QList<ClientContact>{});
    const QList<TeamMember> team =
        m_container.read(teamProvider).value.value_or(QList<TeamMember>{});
    const QDateTime now = m_container.read(appClockProvider)->now();
    // With 12 loaded calls 12 rows are built, with 100 only 30.
    const qsizetype shown = std::min<qsizetype>(m_calls.size(), shownCalls);
    QString previous;
    for (qsizetype i = 0; i < shown; ++i) {
        const HistoryCall &call = m_calls.at(i);
        const QDateTime start = call.startedAt.toDateTime();
        const QString day = recentCallDay(l10n, start, now);
        // Compares each call only with the one before it, so grouping relies on calls of one day
        // standing together. Two calls of one day followed by one of the day before give two
        // labels, above the first and the third row.
        if (day != previous) {
            column->addWidget(dayLabel(day, list));
            m_days.append(day);
            previous = day;
        }
        const std::optional<CallParty> party = resolveCallParty(call, clients, team);
        // Falls back from the party's name to the formatted number, and to the unknown-number text
        // when there is no number.
        const QString title = party                          ? party->name
                              : !call.counterparty.isEmpty() ? formatPhoneNumber(call.counterparty)
                                                             : l10n.historyUnknownNumber();
        QString subtitle = desktopCallKind(l10n, call);
        if (call.answered)
            subtitle += QStringLiteral(", ") + desktopTalkTime(l10n, call.billableSeconds);
        auto *row = new DesktopRecentCallRow(call, title, subtitle, formatCallTime(l10n, start),
                                             call.id == m_selectedId, list);
        // Taken from all loaded calls, not just the rows shown: with 100 calls the last row, at
        // index 29, passes on 70. For the very last call mid() gives an empty list.
        const QList<HistoryCall> after = m_calls.mid(i + 1);
        // Both are captured as copies, because call refers into m_calls, which a history change
        // replaces.
        connect(row, &DesktopRecentCallRow::clicked, this, [this, call, after] {
            if (m_onOpen)
                m_onOpen(call, after);
        });
        column->addWidget(row);
    }
    m_list = list;
    m_column->addWidget(list);
    // Shown explicitly, since a rebuild can happen while the parent is already visible.
    list->show();
}

} // namespace halvestra
