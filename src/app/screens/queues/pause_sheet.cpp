/*
 * Builds a sheet of selectable break reasons and runs the flow that shows it in a panel and then
 * sends the pause. The sheet knows nothing of the panel: it reports through one callback, where an
 * empty text means cancel, and the flow turns that into dismissing or closing the panel. The flow
 * resumes once the panel is done and reads the queue controller anew before it pauses.
 */
#include "app/screens/queues/pause_sheet.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_list_row.h"
#include "design/pbx_panel_dialog.h"
#include "design/pbx_selection_mark.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/auth/sign_in_status.h"
#include "features/queues/queue_work_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

// The first reason is preselected, so with reasons a, b and c an untouched sheet reports a. With
// an empty list the choice stays empty, which the callback takes as a cancel; showPauseReasons
// returns before it would open such a sheet.
PauseSheet::PauseSheet(const AppLocalizations &l10n, const QList<PauseReason> &reasons,
                       const QString &primaryNumber, std::function<void(const QString &)> onDone,
                       QWidget *parent)
    : QWidget(parent)
    , m_reasons(reasons)
    , m_reason(reasons.isEmpty() ? QString() : reasons.first().id)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);
    column->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
    auto *heading = new PbxText(l10n.queuePauseTitle());
    heading->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
    heading->setHeading(true);
    column->addWidget(heading);
    auto *intro = new PbxText(l10n.queuePauseBody(primaryNumber));
    intro->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    column->addWidget(intro);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Rows and marks are appended in the order of m_reasons, so one index fits all three lists;
    // choose() depends on that.
    for (const PauseReason &reason : reasons) {
        auto *row = new PbxListRow(reason.label);
        auto *mark = new PbxSelectionMark(reason.id == m_reason, false);
        row->setLeading(mark);
        if (reason.description)
            row->setSubtitle(*reason.description);
        row->setPadding(QMargins(4, 8, 4, 8));
        row->setMinHeight(52);
        row->setSelected(reason.id == m_reason);
        setPbxAccessibleSelected(row, reason.id == m_reason);
        // The id is captured by value because the loop's reference is gone by the time of a tap.
        row->setOnTap([this, id = reason.id] { choose(id); });
        rows->addWidget(row);
        m_rows.append(row);
        m_marks.append(mark);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    // The list takes the spare height, so many reasons scroll while the buttons stay in view.
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new PbxButton(PbxButtonKind::outlined, l10n.cancel());
    m_start = new PbxButton(PbxButtonKind::filled, l10n.queuePauseStart());
    for (PbxButton *button : {m_cancel, m_start}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    connect(m_cancel, &PbxButton::clicked, this, [onDone] { onDone(QString()); });
    // m_reason is read at the click, so the latest choice is reported.
    connect(m_start, &PbxButton::clicked, this, [this, onDone] { onDone(m_reason); });
}

// The id must be that of an offered reason: it is stored unchecked, and an unknown one would leave
// no row marked. Each row is set, which also clears the former choice.
void PauseSheet::choose(const QString &reasonId)
{
    m_reason = reasonId;
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool chosen = m_reasons.at(i).id == reasonId;
        m_marks.at(i)->setSelected(chosen);
        m_rows.at(i)->setSelected(chosen);
        setPbxAccessibleSelected(m_rows.at(i), chosen);
    }
}

QCoro::Task<void> showPauseReasons(QWidget *context, ProviderContainer &container)
{
    const QueueWorkState state = container.read(queueWorkProvider)->state();
    if (!state.work || state.work->pauseReasons.isEmpty())
        co_return;
    const QList<PauseReason> reasons = state.work->pauseReasons;
    const QString primaryNumber = container.read(signInStatusProvider)->state().primaryNumber;
    const AppLocalizations &l10n = AppLocalizations::of(context);
    // The container may be destroyed while the sheet is open; this pointer then turns null, where
    // the reference would dangle.
    QPointer<ProviderContainer> at = &container;

    auto sheet = showPbxPanel<QString>(
        context,
        [&l10n, reasons, primaryNumber](const PbxPanelHandle &handle) -> QWidget * {
            return new PauseSheet(l10n, reasons, primaryNumber, [handle](const QString &reason) {
                if (reason.isEmpty())
                    handle.dismiss();
                else
                    handle.close(reason);
            });
        },
        QSize(440, 520));
    const std::optional<QString> chosen = co_await std::move(sheet);
    // No value means the sheet was closed without a choice.
    if (!chosen || !at)
        co_return;
    auto starting = at->read(queueWorkProvider)->pause(*chosen);
    co_await std::move(starting);
}

} // namespace halvestra
