/*
 * Makes the rows for the callers now waiting in the agent's queues. waitingRows() returns either a
 * single notice, when the PBX cannot report callers or nobody waits, or one row for each caller
 * followed by a closing note. The widgets reflect one moment and hold no timer, so the caller has
 * to ask for new ones to move the clocks, and has to put them into a layout to give them an owner.
 */
#include "app/screens/queues/waiting_rows.h"

#include "app/screens/queues/queue_gap.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/client_contact.h"
#include "features/queues/queue_wording.h"
#include "features/queues/queue_work_state.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The limit is inclusive: 89,999 ms is still an ordinary wait and 90,000 ms is a long one.
constexpr qint64 longWaitMs = 90'000;

PbxText *mutedText(const QString &text)
{
    auto *view = new PbxText(text);
    view->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    return view;
}

QWidget *padded(QWidget *child)
{
    auto *frame = new QWidget;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->addWidget(child);
    return frame;
}

// title and subtitle are cut to one line each, and the stretch on the texts keeps the clock at the
// end of the row.
QWidget *callerRow(const QString &title, const QString &subtitle, qint64 waitedMs,
                   const QString &waitingLong)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("waiting-caller"));
    row->setMinimumHeight(60);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(20, 8, 20, 8);
    line->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new PbxText(title);
    name->setMaxLines(1);
    name->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall; });
    texts->addWidget(name);
    auto *detail = new PbxText(subtitle);
    detail->setMaxLines(1);
    detail->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    texts->addWidget(detail);
    line->addLayout(texts, 1);

    const bool waitedLong = waitedMs >= longWaitMs;
    auto *clock = new PbxText(formatQueueClock(std::chrono::milliseconds(waitedMs)));
    clock->setObjectName(QStringLiteral("waited-clock"));
    clock->setStyleFn([waitedLong](const PbxTheme &t) {
        const PbxTextStyle style = t.text.bodyMedium.tabular();
        return waitedLong ? style.withWeight(700).withColor(t.colors.warning)
                          : style.withWeight(600);
    });
    // A long wait is also put into words here and in the row's name, since weight and colour alone
    // tell a screen reader nothing.
    if (waitedLong)
        clock->setAccessibleDescription(waitingLong);
    line->addWidget(clock, 0, Qt::AlignTop);
    row->setAccessibleName(waitedLong ? title + QStringLiteral(", ") + waitingLong : title);
    return row;
}

} // namespace

// state.work must be set, and now must be PBX time, because it is compared with the time each
// caller entered the queue.
QList<QWidget *> waitingRows(QWidget *context, const QueueWorkState &state, const QDateTime &now,
                             const QList<ClientContact> &clients)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    const QueueWork &work = *state.work;
    // Tested before the empty list, so that missing data is not shown as nobody waiting.
    if (!work.waitingAvailable)
        return {
            queueGap(new PbxInfoBanner(l10n.queueWaitingUnavailable(), QString(), lucide::info))};
    if (work.waiting.isEmpty())
        return {padded(mutedText(l10n.queueNobodyWaiting()))};
    QList<QWidget *> rows;
    for (const WaitingCaller &caller : work.waiting) {
        QStringList subtitle;
        // The queue may not be among the agent's entries; the subtitle then holds the position
        // alone. A queue named Sales with number 600 puts "Sales 600" before the position.
        if (const QueueEntry *queue = work.queueById(caller.queueId))
            subtitle << queue->name + u' ' + queue->number;
        subtitle << l10n.queuePosition(QString::number(caller.position));
        rows.append(callerRow(waitingCallerLabel(l10n, caller, clients),
                              subtitle.join(QStringLiteral(", ")), caller.enteredAt.msecsTo(now),
                              l10n.queueWaitingLong()));
    }
    rows.append(padded(mutedText(l10n.queueWaitingNote())));
    return rows;
}

} // namespace halvestra
