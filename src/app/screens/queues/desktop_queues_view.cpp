/*
 * Lays out the agent's queue page: a header with the break state, a main column with notices, a
 * status card and two tables, and a side panel with today's figures. A change of the queue work,
 * the sign-in or the client book calls rebuild(), which replaces the header status and the body
 * from the current state. In between, tick() updates the running times in the existing widgets.
 * Commands are sent through the controller, and the page redraws when the watched state changes.
 * Polling starts in the constructor and stops in the destructor.
 */
#include "app/screens/queues/desktop_queues_view.h"

#include "app/screens/queues/desktop_queue_table.h"
#include "app/screens/queues/pause_sheet.h"
#include "app/screens/queues/queue_load_failure.h"
#include "app/screens/queues/queue_notices.h"
#include "app/screens/queues/queue_status_card.h"
#include "app/screens/queues/queue_today_sheet.h"
#include "design/desktop_drag_area.h"
#include "design/pbx_button.h"
#include "design/pbx_dot.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_rule.h"
#include "design/pbx_spinner.h"
#include "design/pbx_switch.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/auth/sign_in_status.h"
#include "features/contacts/directory_lists.h"
#include "features/queues/queue_today.h"
#include "features/queues/queue_wording.h"
#include "features/queues/queue_work_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int kHeaderHeight = 64;

// Accepts a null parent for a cell that a table line adopts later, as nowCell in queueTable is.
PbxText *styled(const QString &text, std::function<PbxTextStyle(const PbxTheme &)> style,
                QWidget *parent)
{
    PbxText *view = newPbxText(text, std::move(style));
    view->setParent(parent);
    return view;
}

PbxTextStyle mutedSmall(const PbxTheme &t)
{
    return t.text.bodySmall.withColor(t.colors.textMuted);
}

PbxTextStyle sectionTitle(const PbxTheme &t)
{
    return t.text.titleSmall.withWeight(600);
}

QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // Has to follow setWidget, which turns the content's background fill on; left on, it would
    // cover the surface painted by the view.
    content->setAutoFillBackground(false);
    return scroll;
}

// A centred empty state at most 440 px wide.
QWidget *centred(QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    // Stretches of 1 above and 2 below put the child above the middle: of 300 px spare height, 100
    // go above and 200 below.
    column->addStretch(1);
    child->setParent(box);
    child->setMaximumWidth(440);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return box;
}

} // namespace

int DesktopQueuesView::sideWidthFor(int bodyWidth)
{
    // From 640 px up the side panel is fixed at 320 px; below that it takes 42 percent, cut to
    // whole pixels: 639 * 0.42 = 268.38 gives 268.
    return bodyWidth >= 640 ? 320 : int(bodyWidth * 0.42);
}

DesktopQueuesView::DesktopQueuesView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_controller(container.read(queueWorkProvider))
{
    setObjectName(QStringLiteral("desktop-queues"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 20, 0);
    headerRow->setSpacing(12);
    auto *title = styled(
        l10n.shellCallsQueues(), [](const PbxTheme &t) { return t.text.titleLarge; }, header);
    title->setHeading(true);
    headerRow->addWidget(title, 1, Qt::AlignVCenter);
    // A slot of its own for the break state lets buildHeaderStatus swap that part while the title
    // stays.
    m_headerStatus = new QHBoxLayout;
    m_headerStatus->setSpacing(0);
    headerRow->addLayout(m_headerStatus);
    m_column->addWidget(new DesktopDragArea(header, this));
    m_column->addWidget(new PbxRule(Qt::Horizontal, this));

    container.watch(this, queueWorkProvider, [this](const QueueWorkState &) { rebuild(); });
    container.watch(this, signInStatusProvider, [this](const SignInStatus &) { rebuild(); });
    // Paired with stopPolling in the destructor; dropping either call would unbalance the two.
    m_controller->startPolling();
    QPointer<DesktopQueuesView> self = this;
    m_tick = container.read(appClockProvider)->periodic(tickInterval, [self] {
        if (self)
            self->tick();
    });
    rebuild();
}

DesktopQueuesView::~DesktopQueuesView()
{
    // The timer goes first, so no tick can reach the page while it is being taken down.
    m_tick.cancel();
    if (m_controller)
        m_controller->stopPolling();
}

void DesktopQueuesView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), pbxColorsOf(this).surface);
}

void DesktopQueuesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The side panel exists only while queues are listed; the loading, failure and no-queue bodies
    // leave it null.
    if (m_side)
        m_side->setFixedWidth(sideWidthFor(width()));
}

// Gives the time that the break, the waiting times and the status card are measured against: the
// app clock's reading passed through the work state. Using the bare clock in one of these places
// could let the figures disagree.
QDateTime DesktopQueuesView::now() const
{
    return m_container.read(queueWorkProvider)
        ->state()
        .now(m_container.read(appClockProvider)->now());
}

// Both the work and its pause must be set, since they are dereferenced without a test; the callers
// check. A pause without a label gets the general break text, and one without a start time shows
// no clock.
QString DesktopQueuesView::breakText() const
{
    const QueueWork &work = *m_container.read(queueWorkProvider)->state().work;
    QString text = work.pause->reasonLabel.value_or(AppLocalizations::of(this).queueBreak());
    if (work.pause->since)
        text += QStringLiteral(", ") +
                formatQueueClock(std::chrono::milliseconds(work.pause->since->msecsTo(now())));
    return text;
}

QString DesktopQueuesView::nowText(const QueueEntry &entry) const
{
    return queueWaitingSummary(AppLocalizations::of(this), entry, now());
}

QString DesktopQueuesView::headerStatus() const
{
    if (!m_headerContent)
        return QString();
    QStringList texts;
    for (PbxText *text : m_headerContent->findChildren<PbxText *>())
        texts << text->text();
    return texts.join(u' ');
}

QList<PbxSwitch *> DesktopQueuesView::switches() const
{
    // The search goes down the whole body, so switches inside the scrolled table are found too.
    return m_body ? m_body->findChildren<PbxSwitch *>() : QList<PbxSwitch *>{};
}

QStringList DesktopQueuesView::nowCells() const
{
    // A cell that is gone still adds an empty text, so the positions in the result keep matching
    // the queues.
    QStringList texts;
    for (const auto &[cell, entry] : m_nowCells)
        texts << (cell ? cell->text() : QString());
    return texts;
}

QStringList DesktopQueuesView::waitingClocks() const
{
    QStringList texts;
    for (const auto &[cell, since] : m_waitingCells)
        texts << (cell ? cell->text() : QString());
    return texts;
}

void DesktopQueuesView::rebuild()
{
    buildHeaderStatus();
    // Cleared before buildBody, which fills both lists again with the new cells; clearing
    // afterwards would stop tick from reaching them.
    m_nowCells.clear();
    m_waitingCells.clear();
    QWidget *body = buildBody();
    // The old body is hidden at once but deleted later, because the change may come from a control
    // inside it whose handler has not returned yet.
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    m_column->addWidget(body, 1);
    body->show();
}

// Runs between state changes and writes new texts into the widgets on screen, so the scroll
// position and focus survive; a rebuild each second would lose them.
void DesktopQueuesView::tick()
{
    const QueueWorkState &state = m_container.read(queueWorkProvider)->state();
    if (!state.work)
        return;
    // The label belongs to the header built last, while the pause is read fresh; breakText needs
    // the pause to be set.
    if (m_breakLine && state.work->pause)
        m_breakLine->setText(breakText());
    for (const auto &[cell, entry] : m_nowCells) {
        if (cell)
            cell->setText(nowText(entry));
    }
    const QDateTime at = now();
    for (const auto &[cell, since] : m_waitingCells) {
        if (cell)
            cell->setText(formatQueueClock(std::chrono::milliseconds(since.msecsTo(at))));
    }
    // The card's form depends on the time as well as on the work, so it can appear, change or go
    // without a new state.
    placeCard();
}

void DesktopQueuesView::buildHeaderStatus()
{
    if (m_headerContent) {
        m_headerContent->hide();
        m_headerContent->deleteLater();
    }
    // Reset before the early return, so tick cannot write to a label of the header just dropped.
    m_breakLine = nullptr;
    m_breakButton = nullptr;
    const QueueWorkState &state = m_container.read(queueWorkProvider)->state();
    if (!state.work || state.work->queues.isEmpty())
        return;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QueueWork &work = *state.work;
    const bool offline = state.problem == QueueWorkProblem::offline;
    // Locks the break button in either form while offline or while the state is busy.
    const bool locked = offline || state.busy;
    auto *content = new QWidget(this);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPointer<QueueWorkController> controller = m_controller;
    if (work.pause) {
        row->addWidget(
            new PbxIcon(
                lucide::coffee, 18, [](const PbxTheme &t) { return t.colors.warning; }, content),
            0, Qt::AlignVCenter);
        m_breakLine = styled(
            breakText(), [](const PbxTheme &t) { return t.text.bodyMedium; }, content);
        row->addWidget(m_breakLine, 0, Qt::AlignVCenter);
        row->addSpacing(4);
        m_breakButton = new PbxButton(PbxButtonKind::filled, l10n.queueBackToWork(), content);
        m_breakButton->setEnabled(!locked);
        connect(m_breakButton, &PbxButton::clicked, this, [controller] {
            if (controller)
                unawaited(controller->resume(), ignoreTaskError);
        });
    } else {
        // One active queue is enough for the strong success colour; at 0 the dot is muted.
        const int active = work.activeQueues();
        row->addWidget(new PbxDot(
                           8,
                           [active](const PbxTheme &t) {
                               return active >= 1 ? t.colors.successStrong : t.colors.textMuted;
                           },
                           content),
                       0, Qt::AlignVCenter);
        row->addWidget(styled(
                           l10n.queueLoggedInCount(QString::number(active),
                                                   QString::number(work.queues.size())),
                           [](const PbxTheme &t) { return t.text.bodyMedium; }, content),
                       0, Qt::AlignVCenter);
        row->addSpacing(4);
        m_breakButton = new PbxButton(PbxButtonKind::outlined, l10n.queueTakeBreak(), content);
        // Taking a break means choosing a reason in the sheet, so an empty list of reasons
        // disables the button; going back to work needs none.
        m_breakButton->setEnabled(!locked && !work.pauseReasons.isEmpty());
        connect(m_breakButton, &PbxButton::clicked, this,
                [this] { unawaited(showPauseReasons(this, m_container), ignoreTaskError); });
    }
    m_breakButton->setObjectName(QStringLiteral("queues-break"));
    row->addWidget(m_breakButton, 0, Qt::AlignVCenter);
    m_headerContent = content;
    m_headerStatus->addWidget(content);
}

QWidget *DesktopQueuesView::buildBody()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QueueWorkState &state = m_container.read(queueWorkProvider)->state();
    // Cleared for each new body, because the early returns below build none of these; resizeEvent
    // tests the side panel and placeCard the slot for null.
    m_side = nullptr;
    m_cardSlot = nullptr;
    m_card = nullptr;
    m_loginAll = nullptr;
    m_logoutAll = nullptr;
    QPointer<QueueWorkController> controller = m_controller;
    // The order of the cases matters. Neither work nor problem means still loading; a problem
    // without work is a failed load; past that check the work is set and can be dereferenced. Work
    // together with a problem goes on to the full page, which keeps the figures and adds notices.
    if (!state.work && !state.problem) {
        auto *box = new QWidget(this);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 12, 0, 0);
        column->addWidget(new SkeletonRows(4, false, false, false, box));
        column->addStretch(1);
        return box;
    }
    if (!state.work)
        return centred(newQueueLoadFailure(state, controller, this), this);
    if (state.work->queues.isEmpty()) {
        const QString number = m_container.read(signInStatusProvider)->state().primaryNumber;
        return centred(new PbxEmptyState(lucide::users, l10n.queueNotInAnyQueue(number),
                                         l10n.queueNotInAnyQueueBody()),
                       this);
    }
    auto *body = new QWidget(this);
    // The client book names the waiting callers; it is followed only while queues are listed.
    m_container.watch(body, clientContactsProvider,
                      [this](const AsyncValue<QList<ClientContact>> &) { rebuild(); });
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildMain(body), 1);
    row->addWidget(new PbxRule(Qt::Vertical, body));
    m_side = buildSide(body);
    // Set here as well as in resizeEvent, since a rebuild brings no resize of this view.
    m_side->setFixedWidth(sideWidthFor(width()));
    row->addWidget(m_side);
    return body;
}

QWidget *DesktopQueuesView::buildMain(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QueueWorkState &state = m_container.read(queueWorkProvider)->state();
    const QueueWork &work = *state.work;
    const bool locked = state.problem == QueueWorkProblem::offline || state.busy;
    QPointer<QueueWorkController> controller = m_controller;
    auto *content = new QWidget;
    // The content has no parent while it is filled, so the strings in use are attached to it
    // directly.
    setLocalizationScope(content, l10n);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);
    if (state.problem == QueueWorkProblem::offline)
        column->addWidget(new PbxInfoBanner(l10n.queueOffline(), QString(), lucide::wifiOff,
                                            nullptr, true, content));
    for (QWidget *notice : queueNotices(content, state, [controller] {
             if (controller)
                 unawaited(controller->retry(), ignoreTaskError);
         }))
        column->addWidget(notice);
    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_cardSlot);
    // The slot has to be in the column by now: placeCard takes the card's parent from it, and that
    // is the content only once the layouts are joined.
    placeCard();

    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(styled(l10n.queueMyQueues(), sectionTitle, content), 1, Qt::AlignVCenter);
    m_loginAll = new PbxButton(PbxButtonKind::outlined, l10n.queueLoginAll(), content);
    m_loginAll->setObjectName(QStringLiteral("queues-login-all"));
    m_loginAll->setEnabled(!locked);
    connect(m_loginAll, &PbxButton::clicked, this, [controller] {
        if (controller)
            unawaited(controller->loginAll(), ignoreTaskError);
    });
    line->addWidget(m_loginAll);
    m_logoutAll = new PbxButton(PbxButtonKind::outlined, l10n.queueLogoutAll(), content);
    m_logoutAll->setObjectName(QStringLiteral("queues-logout-all"));
    m_logoutAll->setEnabled(!locked);
    connect(m_logoutAll, &PbxButton::clicked, this, [controller] {
        if (controller)
            unawaited(controller->logoutAll(), ignoreTaskError);
    });
    line->addWidget(m_logoutAll);
    column->addLayout(line);
    column->addWidget(queueTable(content));

    column->addSpacing(8);
    column->addWidget(
        styled(l10n.desktopQueuesWaitingTitle(work.waiting.size()), sectionTitle, content));
    // Three outcomes: the waiting list is unavailable, it is empty, or it has callers. Testing
    // availability first keeps a missing list from reading as nobody waiting.
    if (!work.waitingAvailable)
        column->addWidget(new PbxInfoBanner(l10n.queueWaitingUnavailable(), QString(), lucide::info,
                                            nullptr, false, content));
    else if (work.waiting.isEmpty())
        column->addWidget(styled(l10n.queueNobodyWaiting(), mutedSmall, content));
    else
        column->addWidget(waitingTable(content));
    column->addWidget(styled(l10n.queueWaitingNote(), mutedSmall, content));
    column->addStretch(1);
    return scrolling(content, parent);
}

void DesktopQueuesView::placeCard()
{
    // No slot means the body shown lists no queues. Where there is a slot the work is set: tick
    // checks it, and buildMain runs only with it.
    if (!m_cardSlot)
        return;
    const QueueWorkState &state = m_container.read(queueWorkProvider)->state();
    const QueueWork &work = *state.work;
    const QDateTime at = now();
    const QueueStatusCard::Form form = QueueStatusCard::formFor(work, at);
    const bool wanted = form != QueueStatusCard::Form::ready;
    // An unchanged form is advanced in place, so the card is not rebuilt each second; a new form
    // replaces the card, and the ready form has none.
    if (m_card && wanted && m_card->form() == form) {
        m_card->advance(work, at);
        return;
    }
    if (m_card) {
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
    }
    if (!wanted)
        return;
    QWidget *host = m_cardSlot->parentWidget();
    m_card =
        new QueueStatusCard(m_container, state, at,
                            m_container.read(signInStatusProvider)->state().primaryNumber, host);
    m_cardSlot->addWidget(m_card);
    m_card->show();
}

QWidget *DesktopQueuesView::queueTable(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QueueWorkState &state = m_container.read(queueWorkProvider)->state();
    const bool locked = state.problem == QueueWorkProblem::offline || state.busy;
    QPointer<ProviderContainer> at = &m_container;
    QList<QList<QWidget *>> rows;
    for (const QueueEntry &entry : state.work->queues) {
        auto *name = new PbxText;
        name->setMaxLines(1);
        name->setSpansFn([entry](const PbxTheme &t) {
            return QList<PbxTextSpan>{
                {entry.name, 600, {}},
                {QStringLiteral(" ") + entry.number, 500, t.colors.textMuted}};
        });
        name->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium; });

        const bool pending = state.pending.contains(entry.id);
        // Marks just the queue whose command ended this way; the others keep the muted colour.
        const bool notConfirmed =
            state.failure == QueueCommandFailure::notConfirmed && state.failedQueueId == entry.id;
        auto *stateCell = new QWidget;
        auto *stateRow = new QHBoxLayout(stateCell);
        stateRow->setContentsMargins(0, 0, 0, 0);
        stateRow->setSpacing(6);
        if (pending) {
            auto *spinner = new PbxSpinner(stateCell);
            spinner->setFixedSize(16, 16);
            stateRow->addWidget(spinner, 0, Qt::AlignVCenter);
        }
        stateRow->addWidget(styled(
                                queueStateLabel(l10n, entry, notConfirmed, pending),
                                [notConfirmed](const PbxTheme &t) {
                                    return t.text.bodySmall.withColor(
                                        notConfirmed ? t.colors.danger : t.colors.textMuted);
                                },
                                stateCell),
                            1, Qt::AlignVCenter);

        auto *nowCell = styled(nowText(entry), mutedSmall, nullptr);
        // The entry is kept beside its cell, so tick can work out the text again from it at a
        // later time.
        m_nowCells.append({nowCell, entry});

        auto *loginCell = new QWidget;
        auto *loginRow = new QHBoxLayout(loginCell);
        loginRow->setContentsMargins(0, 0, 0, 0);
        // A fixed queue gets a lock in place of the switch, so switches() can return fewer items
        // than there are queues.
        if (entry.fixed) {
            auto *icon = new PbxIcon(
                lucide::lock, 18, [](const PbxTheme &t) { return t.colors.textMuted; }, loginCell);
            icon->setToolTip(l10n.queueStatePermanent());
            loginRow->addWidget(icon, 0, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            auto *toggle = new PbxSwitch(entry.loggedIn, loginCell);
            toggle->setObjectName(QStringLiteral("queue-switch-") + entry.id);
            // Names what a tap will do, not the present state: a queue that is logged in reads as
            // log out.
            toggle->setAccessibleName(entry.loggedIn ? l10n.queueLogOutOf(entry.name)
                                                     : l10n.queueLogInTo(entry.name));
            // A pending queue is locked on its own, so the others can still be switched unless the
            // whole page is locked.
            toggle->setEnabled(!locked && !pending);
            connect(toggle, &PbxSwitch::toggled, this, [at, entry](bool on) {
                if (at)
                    unawaited(at->read(queueWorkProvider)->setQueue(entry, on), ignoreTaskError);
            });
            loginRow->addWidget(toggle, 0, Qt::AlignLeft | Qt::AlignVCenter);
        }
        rows.append({name, stateCell, nowCell, loginCell});
    }
    return new DesktopQueueTable({l10n.desktopQueuesQueue(), l10n.desktopQueuesMyState(),
                                  l10n.desktopQueuesNow(), l10n.desktopQueuesLogin()},
                                 {3, 3, 3, 2}, rows, parent);
}

QWidget *DesktopQueuesView::waitingTable(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QueueWork &work = *m_container.read(queueWorkProvider)->state().work;
    const QList<ClientContact> clients =
        m_container.read(clientContactsProvider)->state().value.value_or(QList<ClientContact>{});
    // One time for the whole table, so callers who entered together show the same wait.
    const QDateTime at = now();
    QList<QList<QWidget *>> rows;
    for (const WaitingCaller &caller : work.waiting) {
        // The queue may be missing from the work; its cell is then left empty and the caller still
        // gets a row.
        const QueueEntry *queue = work.queueById(caller.queueId);
        const auto cell = [](const QString &text) {
            auto *view = new PbxText(text);
            view->setMaxLines(1);
            view->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium; });
            return view;
        };
        auto *waited =
            cell(formatQueueClock(std::chrono::milliseconds(caller.enteredAt.msecsTo(at))));
        // Keeps the entry time, not the text, so tick can count the wait anew: entered at 10:00:00
        // and now 10:01:30 gives 90000 ms.
        m_waitingCells.append({waited, caller.enteredAt});
        rows.append({cell(waitingCallerLabel(l10n, caller, clients)),
                     cell(queue ? queue->name + QStringLiteral(" ") + queue->number : QString()),
                     cell(QString::number(caller.position)), waited});
    }
    return new DesktopQueueTable({l10n.desktopQueuesCaller(), l10n.desktopQueuesQueue(),
                                  l10n.desktopQueuesPosition(), l10n.desktopQueuesWaiting()},
                                 {3, 3, 2, 2}, rows, parent);
}

QWidget *DesktopQueuesView::buildSide(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *content = new QWidget;
    setLocalizationScope(content, l10n);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 24);
    column->setSpacing(8);
    column->addWidget(styled(l10n.queueTodayTitle(), sectionTitle, content));
    column->addWidget(styled(l10n.queueTodayIntro(), mutedSmall, content));
    // The facts sit in a slot of their own, so a replacement lands below the intro and above the
    // stretch.
    auto *factsSlot = new QVBoxLayout;
    column->addLayout(factsSlot);
    column->addStretch(1);
    QPointer<ProviderContainer> at = &m_container;
    // The watch is given render and the first call below uses it directly; sharing the pointer
    // lets both see the facts shown last, so the old ones are removed before new ones are added.
    auto facts = std::make_shared<QPointer<QueueTodayFacts>>();
    const auto render = [content, factsSlot, at,
                         facts](const AsyncValue<std::optional<QueueToday>> &value) {
        if (*facts) {
            (*facts)->hide();
            (*facts)->deleteLater();
        }
        *facts = new QueueTodayFacts(
            value,
            [at] {
                if (at)
                    refreshFuture(*at, queueTodayProvider);
            },
            content);
        factsSlot->addWidget(facts->data());
    };
    m_container.watch(content, queueTodayProvider, render);
    // Draws the value already there, without waiting for its next change.
    render(m_container.read(queueTodayProvider)->state());
    return scrolling(content, parent);
}

} // namespace halvestra
