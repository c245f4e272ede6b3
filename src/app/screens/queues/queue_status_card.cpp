/*
 * Builds the card for the agent's own state from one queue snapshot and one PBX time. The form is
 * settled first, in the constructor's initializer list, and everything else follows from it: icon,
 * texts, running clock and buttons. After that only the clock text can move, through advance();
 * another form needs a new card. Button clicks start controller commands or the pause sheet
 * without waiting for them, so the card itself never shows a result.
 */
#include "app/screens/queues/queue_status_card.h"

#include "app/screens/queues/pause_sheet.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_dot.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/queues/queue_wording.h"
#include "features/queues/queue_work_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {} // namespace

// The order of the tests is the priority: a break hides a wrap-up that is still running. The end
// of the wrap-up is exclusive, so with an end of 10:00:30 the form is wrapUp at 10:00:29 and ready
// at 10:00:30.
QueueStatusCard::Form QueueStatusCard::formFor(const QueueWork &work, const QDateTime &now)
{
    if (work.pause)
        return QueueStatusCard::Form::onBreak;
    if (work.wrapUpUntil && *work.wrapUpUntil > now)
        return QueueStatusCard::Form::wrapUp;
    return QueueStatusCard::Form::ready;
}

namespace {

// The running clock of the form: the time on break or the wrap-up left; empty when none.
QString clockOf(QueueStatusCard::Form form, const QueueWork &work, const QDateTime &now)
{
    // Counts up from the start of the break: since 10:00:00 and now 10:01:30 give 90,000 ms. A
    // break with no known start falls through to the empty string. work.pause must be set whenever
    // form is onBreak.
    if (form == QueueStatusCard::Form::onBreak && work.pause->since)
        return formatQueueClock(std::chrono::milliseconds(work.pause->since->msecsTo(now)));
    // Counts down, so the operands are swapped: now 10:00:10 and an end of 10:00:30 give 20,000
    // ms. The form wrapUp promises that wrapUpUntil is set.
    if (form == QueueStatusCard::Form::wrapUp)
        return formatQueueClock(std::chrono::milliseconds(now.msecsTo(*work.wrapUpUntil)));
    return QString();
}

// parent owns the button and is also the context of the connection, so onClick can no longer run
// once parent is gone.
PbxButton *commandButton(PbxButtonKind kind, const QString &label, bool enabled,
                         std::function<void()> onClick, QWidget *parent)
{
    auto *button = new PbxButton(kind, label, parent);
    button->setEnabled(enabled);
    QObject::connect(button, &PbxButton::clicked, parent, std::move(onClick));
    return button;
}

} // namespace

// state.work must be set, because the initializer list already reads it. The form is taken at the
// same now as the clock text, so a wrap-up never starts with a countdown at or below zero.
QueueStatusCard::QueueStatusCard(ProviderContainer &container, const QueueWorkState &state,
                                 const QDateTime &now, const QString &primaryNumber,
                                 QWidget *parent)
    : QWidget(parent)
    , m_form(formFor(*state.work, now))
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    const QueueWork &work = *state.work;
    const bool disabled = state.commandsLocked();
    const bool warning = m_form == Form::onBreak;
    QPointer<ProviderContainer> at = &container;
    // Looks the controller up at each click rather than keeping it, and gives null once the
    // container is gone, so every handler has to test the result.
    const auto controller = [at]() -> QueueWorkController * {
        return at ? at->read(queueWorkProvider) : nullptr;
    };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new PbxBox(
        [warning](const PbxTheme &t) { return warning ? t.colors.warningSoft : t.colors.surface; },
        16);
    box->setBorder([](const PbxTheme &t) { return t.colors.border; });
    outer->addWidget(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(10);
    column->addLayout(titleLine);
    m_title = new PbxText;
    m_title->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
    m_title->setMaxLines(2);
    const QString clockText = clockOf(m_form, work, now);
    QString bodyText;
    // Each case sets the title and body; onBreak and ready also put their icon or dot in the title
    // line, while wrapUp has none.
    switch (m_form) {
    case Form::onBreak: {
        titleLine->addWidget(
            new PbxIcon(lucide::coffee, 20, [](const PbxTheme &t) { return t.colors.warning; }));
        m_title->setText(work.pause->reasonLabel.value_or(l10n.queueBreak()));
        bodyText = l10n.queueBreakBody(primaryNumber);
        break;
    }
    case Form::wrapUp:
        m_title->setText(l10n.queueAfterCall());
        bodyText = l10n.queueAfterCallBody();
        break;
    case Form::ready: {
        // One active queue is enough for the ready look: 2 active of 3 give the success dot and
        // the counts 2 and 3, while 0 of 3 give a muted dot and the not-logged-in title.
        const int active = work.activeQueues();
        titleLine->addWidget(new PbxDot(10,
                                        [active](const PbxTheme &t) {
                                            return active >= 1 ? t.colors.successStrong
                                                               : t.colors.textMuted;
                                        }),
                             0, Qt::AlignVCenter);
        m_title->setText(active >= 1 ? l10n.queueCanRing() : l10n.queueNotLoggedIn());
        bodyText =
            l10n.queueLoggedInCount(QString::number(active), QString::number(work.queues.size()));
        break;
    }
    }
    // Added after the switch so that the icon or dot stands before it. The stretch lets the title
    // take the spare width and keeps the clock at the end.
    titleLine->addWidget(m_title, 1);
    // Without a clock text m_clock stays null, which advance() and clock() rely on to tell that
    // there is nothing running.
    if (!clockText.isEmpty()) {
        m_clock = new PbxText(clockText);
        m_clock->setStyleFn([warning](const PbxTheme &t) {
            const PbxTextStyle style = t.text.titleMedium.tabular();
            return warning ? style.withColor(t.colors.warning) : style;
        });
        titleLine->addWidget(m_clock, 0, Qt::AlignTop);
    }

    auto *body = new PbxText(bodyText);
    body->setStyleFn([muted = m_form == Form::ready](const PbxTheme &t) {
        return muted ? t.text.bodyMedium.withColor(t.colors.textMuted) : t.text.bodyMedium;
    });
    column->addWidget(body);

    // The buttons depend on the form: a break offers only the way back, ready offers a break and
    // the logout, and a wrap-up offers none. Locked commands disable them all.
    if (m_form == Form::onBreak) {
        column->addWidget(commandButton(
            PbxButtonKind::filled, l10n.queueBackToWork(), !disabled,
            [controller] {
                if (auto *c = controller())
                    unawaited(c->resume(), ignoreTaskError);
            },
            box));
    } else if (m_form == Form::ready) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        column->addLayout(buttons);
        // The sheet needs the card as its context, so the handler checks both the card and the
        // container before it opens anything.
        QPointer<QueueStatusCard> self = this;
        buttons->addWidget(commandButton(
            PbxButtonKind::outlined, l10n.queueTakeBreak(),
            !disabled && !work.pauseReasons.isEmpty(),
            [self, at] {
                if (self && at)
                    unawaited(showPauseReasons(self, *at), ignoreTaskError);
            },
            box));
        buttons->addWidget(commandButton(
            PbxButtonKind::outlined, l10n.queueLogoutAll(), !disabled,
            [controller] {
                if (auto *c = controller())
                    unawaited(c->logoutAll(), ignoreTaskError);
            },
            box));
    }

    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    // One name carries the whole status in reading order: title, clock if there is one, then body.
    QStringList spoken{title()};
    if (!clockText.isEmpty())
        spoken << clockText;
    spoken << bodyText;
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

// work must still have the form the card was built with, since clockOf() reads the pause or the
// wrap-up end by m_form without testing it. Check formFor() against form() first and build a new
// card when they differ.
void QueueStatusCard::advance(const QueueWork &work, const QDateTime &now)
{
    if (m_clock)
        m_clock->setText(clockOf(m_form, work, now));
}

QString QueueStatusCard::title() const
{
    return m_title->text();
}

QString QueueStatusCard::clock() const
{
    return m_clock ? m_clock->text() : QString();
}

} // namespace halvestra
