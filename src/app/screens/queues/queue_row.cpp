/*
 * Lays out one queue as a row: avatar, name, state and waiting lines, then a spinner while a
 * change is pending, and a lock or a login switch. Everything is worked out once in the
 * constructor from the entry, the state and the given time, so later changes need a new row. A
 * toggle goes to the queue controller.
 */
#include "app/screens/queues/queue_row.h"

#include "design/pbx_avatar.h"
#include "design/pbx_icon.h"
#include "design/pbx_spinner.h"
#include "design/pbx_switch.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/queues/queue_wording.h"
#include "features/queues/queue_work_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

enum class LineTone { danger, muted, success };

PbxText *line(const QString &text, LineTone tone)
{
    auto *view = new PbxText(text);
    view->setMaxLines(1);
    // The muted case leaves the switch for the last return, so every path yields a style.
    view->setStyleFn([tone](const PbxTheme &t) {
        switch (tone) {
        case LineTone::danger:
            return t.text.bodySmall.withColor(t.colors.danger);
        case LineTone::success:
            return t.text.bodySmall.withColor(t.colors.success);
        case LineTone::muted:
            break;
        }
        return t.text.bodySmall.withColor(t.colors.textMuted);
    });
    return view;
}

} // namespace

QueueRow::QueueRow(ProviderContainer &container, const QueueEntry &entry,
                   const QueueWorkState &state, const QDateTime &now, QWidget *parent)
    : QWidget(parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    const bool pending = state.pending.contains(entry.id);
    // Both optionals must hold a matching value, so a failure without a queue id marks no row.
    const bool notConfirmed =
        state.failure == QueueCommandFailure::notConfirmed && state.failedQueueId == entry.id;
    // An unconfirmed change wins over everything, then a pending one keeps the row muted. A
    // logged-in queue is thus green when settled, muted while pending and red after an unconfirmed
    // change. Both lines share the tone.
    LineTone tone = LineTone::muted;
    if (notConfirmed)
        tone = LineTone::danger;
    else if ((entry.loggedIn || entry.fixed) && !pending)
        tone = LineTone::success;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 12, 10);
    row->setSpacing(12);
    auto *avatar = new PbxAvatar(44);
    avatar->setName(entry.number);
    avatar->setSquare(true);
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new PbxText(entry.name);
    title->setMaxLines(1);
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall; });
    texts->addWidget(title);
    m_state = line(queueStateLabel(l10n, entry, notConfirmed, pending), tone);
    texts->addWidget(m_state);
    const QString waiting = queueWaitingSummary(l10n, entry, now);
    m_waiting = line(waiting, tone);
    texts->addWidget(m_waiting);
    row->addLayout(texts, 1);

    if (pending) {
        auto *spinner = new PbxSpinner;
        spinner->setAccessibleName(l10n.queueWaitingForConfirmation());
        row->addWidget(spinner, 0, Qt::AlignVCenter);
    }
    // A fixed member gets a lock in place of the switch, so this row offers no way to log out.
    if (entry.fixed) {
        auto *lock =
            new PbxIcon(lucide::lock, 20, [](const PbxTheme &t) { return t.colors.textMuted; });
        lock->setToolTip(l10n.queuePermanentMember());
        row->addWidget(lock, 0, Qt::AlignVCenter);
    } else {
        m_switch = new PbxSwitch(entry.loggedIn);
        m_switch->setObjectName(QStringLiteral("queue-switch-") + entry.id);
        m_switch->setAccessibleName(entry.loggedIn ? l10n.queueLogOutOf(entry.name)
                                                   : l10n.queueLogInTo(entry.name));
        // The switch is blocked while commands are locked as a whole or this queue's own change is
        // pending, so no second change can start from here meanwhile.
        m_switch->setEnabled(!state.commandsLocked() && !pending);
        QPointer<ProviderContainer> at = &container;
        // The lambda holds its own copy of the entry, since the reference may not outlive the
        // constructor, and checks that the container still exists.
        connect(m_switch, &PbxSwitch::toggled, this, [at, entry](bool on) {
            if (at)
                unawaited(at->read(queueWorkProvider)->setQueue(entry, on), ignoreTaskError);
        });
        row->addWidget(m_switch, 0, Qt::AlignVCenter);
    }
    // Joins name, state and waiting text, so the row can be announced as a whole.
    setAccessibleName(entry.name + QStringLiteral(", ") + m_state->text() + QStringLiteral(", ") +
                      waiting);
}

QString QueueRow::stateLine() const
{
    return m_state->text();
}

QString QueueRow::waitingLine() const
{
    return m_waiting->text();
}

} // namespace halvestra
