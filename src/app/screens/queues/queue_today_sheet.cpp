/*
 * Shows the agent's figures for today in a panel that opens from a tile in the queues list. A tap
 * on the tile runs showQueueToday(), which puts a QueueTodaySheet in the panel; the sheet watches
 * the provider and hands each state to render(). Every render makes a fresh QueueTodayFacts, which
 * picks one view for that state and does not change afterwards. Trying again only refreshes the
 * provider, and the outcome comes back through the same watch.
 */
#include "app/screens/queues/queue_today_sheet.h"

#include "design/pbx_avatar.h"
#include "design/pbx_button.h"
#include "design/pbx_decision_banner.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_list_row.h"
#include "design/pbx_panel_dialog.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/queues/queue_today.h"
#include "features/queues/queue_wording.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The figures come in whole seconds; the chrono type carries the unit along, so 75 is passed on as
// 75 seconds and cannot be taken for milliseconds.
QString clockOf(qint64 seconds)
{
    return formatQueueClock(std::chrono::seconds(seconds));
}

// The row has no parent until the caller adds it to a layout. Its accessible name joins both
// texts, as in "Missed, 3", so that the figure is heard together with its label.
QWidget *factRow(const QString &label, const QString &value)
{
    auto *row = new QWidget;
    row->setMinimumHeight(48);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto *name = new PbxText(label);
    name->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    auto *figure = new PbxText(value);
    figure->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall.tabular(); });
    figure->setAlignment(Qt::AlignRight);
    line->addWidget(name, 1, Qt::AlignVCenter);
    line->addWidget(figure, 0, Qt::AlignVCenter);
    row->setAccessibleName(label + QStringLiteral(", ") + value);
    return row;
}

} // namespace

// The order of the tests matters: figures at hand win over an error or a reload, an error counts
// only without figures, and what is left without figures is shown as loading. m_rows is filled
// only when there are figures to show, so rows() is empty in the other views.
QueueTodayFacts::QueueTodayFacts(const AsyncValue<std::optional<QueueToday>> &value,
                                 std::function<void()> tryAgain, QWidget *parent)
    : QWidget(parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Flattens two levels of optional: no value yet and a value that holds no figures both end up
    // empty here.
    const std::optional<QueueToday> figures =
        value.value ? *value.value : std::optional<QueueToday>();
    if (!figures && value.hasError()) {
        auto *retry = new PbxButton(PbxButtonKind::outlined, l10n.tryAgain());
        connect(retry, &PbxButton::clicked, this, std::move(tryAgain));
        column->addWidget(new PbxDecisionBanner(l10n.queueTodayFailed(), QString(),
                                                lucide::triangleAlert, PbxTileTone::destructive,
                                                {retry}, true));
        return;
    }
    if (!figures) {
        column->addWidget(new SkeletonRows(3, false, false, true));
        return;
    }
    // The read itself worked, but its numbers have no source behind them, so a notice takes their
    // place instead of rows of figures.
    if (!figures->sourceAvailable) {
        column->addWidget(new PbxInfoBanner(l10n.queueTodayUnavailable(), QString(), lucide::info));
        return;
    }
    m_rows = {
        {l10n.queueTodayAnswered(), QString::number(figures->answeredCalls)},
        {l10n.queueTodayMissed(), QString::number(figures->missedCalls)},
        {l10n.queueTodayTotalTalk(), clockOf(figures->totalTalkSeconds)},
        {l10n.queueTodayAverageCall(), clockOf(figures->averageTalkSeconds)},
        {l10n.queueTodayAverageWait(), clockOf(figures->averageWaitSeconds)},
        {l10n.queueTodayBreaks(),
         l10n.queueTodayBreaksValue(QString::number(figures->pauseCount),
                                    QString::number(breakMinutes(figures->pauseSeconds)))},
    };
    // Dividers go between rows only: the six rows get five, with none above the first.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i > 0)
            column->addWidget(new PbxRowDivider(0));
        column->addWidget(factRow(m_rows[i].first, m_rows[i].second));
    }
}

// container is kept by reference and must outlive the sheet. onClose is the only thing the close
// button does; the sheet does not remove itself.
QueueTodaySheet::QueueTodaySheet(ProviderContainer &container, std::function<void()> onClose,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);
    column->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
    auto *heading = new PbxText(l10n.queueTodayTitle());
    heading->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
    heading->setHeading(true);
    column->addWidget(heading);
    auto *intro = new PbxText(l10n.queueTodayIntro());
    intro->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    column->addWidget(intro);
    // Keeps the place of the facts between the intro and the close button. It has to exist before
    // the first render(), which adds to it.
    m_slot = new QVBoxLayout;
    m_slot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_slot);
    column->addStretch(1);
    auto *close = new PbxButton(PbxButtonKind::outlined, l10n.queueTodayClose());
    close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(close, &PbxButton::clicked, this, std::move(onClose));
    column->addWidget(close);

    // Watched while the sheet lives: opening it fetches the figures, closing it drops them.
    container.watch(this, queueTodayProvider,
                    [this](const AsyncValue<std::optional<QueueToday>> &value) { render(value); });
    // Fills the slot at once from the state as it stands, so the sheet does not open empty while
    // it waits for the next change.
    render(container.read(queueTodayProvider)->state());
}

// Replaces the facts as a whole, so m_facts always points to the newest widget, and a pointer
// taken from facts() earlier must not be kept across a change.
void QueueTodaySheet::render(const AsyncValue<std::optional<QueueToday>> &value)
{
    // Hidden at once because deletion waits for the event loop, and old and new facts would
    // otherwise show together. The delay also keeps a retry button alive if its own click led to
    // this render.
    if (m_facts) {
        m_facts->hide();
        m_facts->deleteLater();
    }
    QPointer<ProviderContainer> at = &m_container;
    m_facts = new QueueTodayFacts(
        value,
        [at] {
            if (at)
                refreshFuture(*at, queueTodayProvider);
        },
        this);
    m_slot->addWidget(m_facts);
}

QCoro::Task<void> showQueueToday(QWidget *context, ProviderContainer &container)
{
    // The sheet takes its localization and parent from the window, not from the tile, because the
    // queues screen throws its tiles away on each rebuild. The guarded pointer turns null if the
    // window goes first.
    QPointer<QWidget> scope = context->window();
    auto sheet = showPbxPanel<bool>(
        context,
        [&container, scope](const PbxPanelHandle &handle) -> QWidget * {
            // The handle is copied into the close callback, which outlives this builder;
            // dismissing it ends the panel and so the wait below.
            return new QueueTodaySheet(
                container, [handle] { handle.dismiss(); }, scope);
        },
        QSize(440, 520));
    co_await std::move(sheet);
}

QWidget *queueTodayTile(ProviderContainer &container, QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *row = new PbxListRow(l10n.queueTodayTitle(), parent);
    auto *avatar = new PbxAvatar(44);
    avatar->setIcon(lucide::chartBar);
    avatar->setSquare(true);
    row->setLeading(avatar);
    row->setSubtitle(l10n.queueTodayTileSubtitle());
    row->addTrailing(new PbxIcon(lucide::chevronRight, 20,
                                 [](const PbxTheme &t) { return t.colors.textMuted; }));
    QPointer<ProviderContainer> at = &container;
    // The handler belongs to the row, so the plain row pointer is enough, while the container can
    // go earlier and is guarded.
    row->setOnTap([row, at] {
        if (at)
            unawaited(showQueueToday(row, *at), ignoreTaskError);
    });
    return row;
}

} // namespace halvestra
