/*
 * Runs the queues page: it polls the queue work while it exists and builds its whole body anew
 * from the current provider states. A change in the queue work, the contacts or the sign-in
 * status, and each tick of the clock, all lead to rebuild(). That calls buildBody(), which picks
 * placeholder, failure, empty state or list, and buildList() for the last of these. User commands
 * go to the controller and come back as a state change, so no handler touches the widgets
 * directly.
 */
#include "app/screens/queues/queues_screen.h"

#include "app/screens/queues/queue_gap.h"
#include "app/screens/queues/queue_load_failure.h"
#include "app/screens/queues/queue_notices.h"
#include "app/screens/queues/queue_row.h"
#include "app/screens/queues/queue_status_card.h"
#include "app/screens/queues/queue_today_sheet.h"
#include "app/screens/queues/waiting_rows.h"
#include "design/pbx_button.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/auth/sign_in_status.h"
#include "features/contacts/directory_lists.h"
#include "features/queues/queue_work_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace halvestra {

namespace {

constexpr int queueDividerIndent = 76; // past the 44-px avatar

QWidget *groupHeader(const QString &label, QWidget *trailing)
{
    return new PbxGroupHeader(label, QMargins(20, 20, 20, 4), trailing);
}

} // namespace

// Sets up the scroll area first, then the watches, the polling and the tick, and builds the first
// body last. startPolling() here is paired with stopPolling() in the destructor.
QueuesScreen::QueuesScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_controller(container.read(queueWorkProvider))
    , m_scroll(new QScrollArea(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Wheel events of a scroll area arrive at its viewport, so the filter has to sit there and not
    // on the scroll area itself.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll);

    // Three sources feed the body: the queue work, the contacts used to label waiting callers, and
    // the sign-in status for the agent's primary number. A new source read in buildBody() or
    // buildList() needs its own watch here, or its changes show only at the next rebuild.
    container.watch(this, queueWorkProvider, [this](const QueueWorkState &) { rebuild(); });
    container.watch(this, clientContactsProvider,
                    [this](const AsyncValue<QList<ClientContact>> &) { rebuild(); });
    container.watch(this, signInStatusProvider, [this](const SignInStatus &) { rebuild(); });
    m_controller->startPolling();
    QPointer<QueuesScreen> self = this;
    // Only a snapshot has clocks; the placeholder and the empty states stay as they are.
    m_tick = container.read(appClockProvider)->periodic(tickInterval, [self] {
        if (self && self->m_container.read(queueWorkProvider)->state().work)
            self->rebuild();
    });
    rebuild();
}

// The tick is stopped before the members go. The controller is held by a guarded pointer because
// it may already be gone at teardown.
QueuesScreen::~QueuesScreen()
{
    m_tick.cancel();
    if (m_controller)
        m_controller->stopPolling();
}

void QueuesScreen::refresh()
{
    if (m_controller)
        unawaited(m_controller->load(), ignoreTaskError);
}

bool QueuesScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Pulling down at the top of the list (a wheel or touchpad move upwards) loads again.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // Only an upward move with the bar already at its minimum counts; a list too short to
        // scroll is always there. The loading test keeps one long gesture, which sends many wheel
        // events, from starting a load for each of them.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = m_scroll->verticalScrollBar();
        if (wheel->angleDelta().y() > 0 && bar->value() == bar->minimum() && m_controller &&
            !m_controller->state().loading)
            refresh();
    }
    // The event is passed on in either case, so normal scrolling still works.
    return QWidget::eventFilter(watched, event);
}

// Runs at least once a second while there is a snapshot, so nothing outside may keep pointers to
// widgets in the body. Scroll place and focus must be read before the swap, since hiding the old
// body moves the focus away.
void QueuesScreen::rebuild()
{
    // The body is made anew; where the user was (scroll place, focused control) is kept.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    QWidget *focused = QApplication::focusWidget();
    // Focus is remembered by object name, because the widget itself is about to be replaced. A
    // control without a name loses its focus at the next rebuild, and focus outside the body is
    // left alone.
    const QString focusName = focused && m_content && m_content->isAncestorOf(focused)
                                  ? focused->objectName()
                                  : QString();
    QWidget *body = buildBody();
    // Taking the old body out first hands its ownership back; setWidget() would otherwise delete
    // it on the spot, perhaps while one of its own buttons is still handling the click that led
    // here.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    m_content = body;
    if (old) {
        old->hide();
        old->deleteLater();
    }
    // The bar clips the value to its range: if the user was at 400 and the new body scrolls only
    // to 250, the view ends up at 250.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    if (!focusName.isEmpty())
        if (auto *again = body->findChild<QWidget *>(focusName))
            again->setFocus(Qt::OtherFocusReason);
}

// The snapshot decides before the problem does: with a snapshot at hand the page stays up even if
// a later load failed, and the failure view is only for a page that has nothing to show. No
// snapshot and no problem means that the first load is still under way.
QWidget *QueuesScreen::buildBody()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QueueWorkState &state = m_container.read(queueWorkProvider)->state();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("queues-body"));
    // The body has no parent yet, so the widgets built under it could not find the localization
    // through the screen. This must come before any child is made.
    setLocalizationScope(body, l10n);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    QPointer<QueueWorkController> controller = m_controller;

    if (!state.work && !state.problem) {
        column->addWidget(new SkeletonRows(4, false, false, false));
    } else if (!state.work) {
        column->addWidget(newQueueLoadFailure(state, controller, body));
    } else if (state.work->queues.isEmpty()) {
        const QString number = m_container.read(signInStatusProvider)->state().primaryNumber;
        column->addWidget(new PbxEmptyState(lucide::users, l10n.queueNotInAnyQueue(number),
                                            l10n.queueNotInAnyQueueBody()));
    } else {
        column->addWidget(buildList(body));
    }
    column->addStretch(1);
    return body;
}

// Only to be called with a snapshot, as state.work is read without a test; buildBody() makes sure
// of that.
QWidget *QueuesScreen::buildList(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QueueWorkState &state = m_container.read(queueWorkProvider)->state();
    const QueueWork &work = *state.work;
    // The app's time is turned into the PBX's time once, and the card, the queue rows and the
    // waiting callers all share it, so their clocks agree within one build.
    const QDateTime now = state.now(m_container.read(appClockProvider)->now());
    const QString primaryNumber = m_container.read(signInStatusProvider)->state().primaryNumber;
    QPointer<QueueWorkController> controller = m_controller;

    auto *list = new QWidget(parent);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The last snapshot stays on view while offline; the banner above it tells the user that the
    // connection is missing.
    if (state.problem == QueueWorkProblem::offline)
        column->addWidget(
            queueGap(new PbxInfoBanner(l10n.queueOffline(), QString(), lucide::wifiOff)));
    column->addWidget(queueGap(new QueueStatusCard(m_container, state, now, primaryNumber, list)));
    for (QWidget *notice : queueNotices(list, state, [controller] {
             if (controller)
                 unawaited(controller->retry(), ignoreTaskError);
         }))
        column->addWidget(queueGap(notice));

    auto *loginAll = new PbxButton(PbxButtonKind::text, l10n.queueLoginAll());
    // This name is what lets rebuild() find the new button and give it the focus back, so it must
    // stay the same from build to build.
    loginAll->setObjectName(QStringLiteral("queues-login-all"));
    loginAll->setSmall(true);
    loginAll->setEnabled(!state.commandsLocked());
    connect(loginAll, &PbxButton::clicked, loginAll, [controller] {
        if (controller)
            unawaited(controller->loginAll(), ignoreTaskError);
    });
    column->addWidget(groupHeader(l10n.queueMyQueues(), loginAll));
    for (int i = 0; i < work.queues.size(); ++i) {
        if (i > 0)
            column->addWidget(new PbxRowDivider(queueDividerIndent));
        column->addWidget(new QueueRow(m_container, work.queues.at(i), state, now, list));
    }

    auto *count = new PbxText(QString::number(work.waiting.size()));
    count->setStyleFn(
        [](const PbxTheme &t) { return t.text.labelLarge.withColor(t.colors.textMuted); });
    column->addWidget(groupHeader(l10n.queueWaitingNow(), count));
    const AsyncValue<QList<ClientContact>> clients =
        m_container.read(clientContactsProvider)->state();
    // Until the contacts are loaded, the rows are made with an empty list; the watch on the
    // contacts builds them again when the list arrives.
    for (QWidget *row :
         waitingRows(list, state, now, clients.value.value_or(QList<ClientContact>{})))
        column->addWidget(row);
    column->addSpacing(8);
    column->addWidget(queueTodayTile(m_container, list));
    return list;
}

} // namespace halvestra
