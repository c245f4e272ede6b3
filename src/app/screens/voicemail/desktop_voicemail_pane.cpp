/*
 * Shows one voicemail message in full and keeps its player controls in step with the shared
 * playback state. The constructor lays out, once, what depends on the message, its mailbox and the
 * offline flag; follow() then sets the parts that move with playback, first from the present state
 * and afterwards from a container watch. The buttons do not alter the pane themselves: they ask
 * the playback controller or the voicemail actions, and the outcome returns through watched state.
 * A pane stays with the message it was built for, so a changed or different message needs a new
 * pane.
 */
#include "app/screens/voicemail/desktop_voicemail_pane.h"

#include "app/screens/voicemail/voicemail_actions.h"
#include "app/screens/voicemail/voicemail_waveform_view.h"
#include "app/screens/voicemail/voicemail_wording.h"
#include "design/pbx_avatar.h"
#include "design/pbx_button.h"
#include "design/pbx_facts_card.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_people.h"
#include "features/chat/collaboration_summary.h"
#include "features/voicemail/voicemail_playback_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "runtime/async/unawaited.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

using std::chrono::milliseconds;

namespace {

// The view's arrow keys have their own constant of the same ten seconds; change both, or a button
// and its key would jump by different amounts.
constexpr milliseconds seekStep{10'000};

// Tabular figures share one width, so the position does not shift sideways as it counts.
PbxText *mutedText(const QString &text, QWidget *parent)
{
    auto *view = new PbxText(text, parent);
    view->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.tabular().withColor(t.colors.textMuted); });
    return view;
}

PbxButton *toolButton(char32_t glyph, const QString &tooltip, QWidget *parent)
{
    auto *button = PbxButton::iconButton(glyph, tooltip, parent);
    button->setToolTip(tooltip);
    return button;
}

} // namespace

DesktopVoicemailPane::DesktopVoicemailPane(ProviderContainer &container,
                                           const VoicemailMessage &message,
                                           std::optional<VoicemailMailbox> mailbox, bool offline,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_message(message)
    , m_offline(offline)
{
    setObjectName(QStringLiteral("voicemail-pane"));
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    // Click handlers test this guarded pointer, which turns null when the container is destroyed,
    // instead of relying on the reference.
    const QPointer<ProviderContainer> at = &container;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Who called.
    auto *who = new QHBoxLayout;
    who->setSpacing(12);
    auto *avatar = new PbxAvatar(44, this);
    if (message.callerName)
        avatar->setName(*message.callerName);
    else
        avatar->setIcon(lucide::voicemail);
    who->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *caller = new PbxText(voicemailCaller(l10n, message), this);
    caller->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
    caller->setMaxLines(1);
    names->addWidget(caller);
    auto *number = new PbxText(voicemailCallerNumber(l10n, message), this);
    number->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    names->addWidget(number);
    who->addLayout(names, 1);
    column->addLayout(who);

    // The waveform with the position and the length under its ends.
    m_waveform = new VoicemailWaveformView(this);
    column->addWidget(m_waveform);
    auto *clocks = new QHBoxLayout;
    // Empty only until follow() fills it at the end of the constructor.
    m_position = mutedText(QString(), this);
    clocks->addWidget(m_position);
    clocks->addStretch(1);
    clocks->addWidget(
        mutedText(formatVoicemailClock(std::chrono::seconds(message.durationSeconds)), this));
    column->addLayout(clocks);

    m_back = toolButton(lucide::chevronLeft, l10n.desktopVoicemailBack(), this);
    // No label here: the glyph, tooltip and accessible name depend on whether the message plays,
    // so follow() sets them.
    m_play = new PbxButton(PbxButtonKind::filled, QString(), this);
    m_play->setFixedSize(56, 56);
    m_play->setLabelStyleSize(28, 28);
    m_forward = toolButton(lucide::chevronRight, l10n.desktopVoicemailForward(), this);
    m_speed = new PbxButton(PbxButtonKind::text, l10n.voicemailRateNormal(), this);
    m_speed->setToolTip(l10n.voicemailPlaybackSpeed());
    // The button's text is just the rate, so the description tells a screen reader what that rate
    // belongs to.
    m_speed->setAccessibleDescription(l10n.voicemailPlaybackSpeed());
    // The message is captured by copy, since the constructor's reference may be gone by the time
    // of a click. Both seek buttons share this handler and differ only in the sign of the offset.
    const auto seek = [at, message](milliseconds offset) {
        if (at)
            at->read(voicemailPlaybackProvider)->seekBy(message, offset);
    };
    connect(m_back, &PbxButton::clicked, this, [seek] { seek(-seekStep); });
    connect(m_forward, &PbxButton::clicked, this, [seek] { seek(seekStep); });
    connect(m_play, &PbxButton::clicked, this, [at, message] {
        if (at)
            unawaited(at->read(voicemailPlaybackProvider)->toggle(message), ignoreTaskError);
    });
    connect(m_speed, &PbxButton::clicked, this, [at] {
        if (at)
            at->read(voicemailPlaybackProvider)->toggleRate();
    });
    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addStretch(1);
    for (QWidget *control : {static_cast<QWidget *>(m_back), static_cast<QWidget *>(m_play),
                             static_cast<QWidget *>(m_forward), static_cast<QWidget *>(m_speed)})
        controls->addWidget(control, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    column->addLayout(controls);

    m_failure = new PbxText(l10n.voicemailPlaybackFailed(), this);
    m_failure->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.danger); });
    m_failure->setAlignment(Qt::AlignHCenter);
    // Hidden until follow() sees that playback of this very message failed; while hidden it takes
    // no room in the column.
    m_failure->hide();
    column->addWidget(m_failure);

    // Call back, and Message when the caller is a chat person.
    auto *reach = new QHBoxLayout;
    reach->setSpacing(8);
    m_callBack = new PbxButton(PbxButtonKind::filled, l10n.voicemailCallBack(), this);
    m_callBack->setGlyph(lucide::phone);
    // Without a caller number there is nothing to dial, so the button stays in place but disabled.
    // The offline flag plays no part in this one.
    m_callBack->setEnabled(message.callerNumber.has_value());
    connect(m_callBack, &PbxButton::clicked, this, [at, message] {
        if (at)
            voicemailCallBack(*at, message);
    });
    reach->addWidget(m_callBack, 1);
    // The people list is passed as a function so that it is read only once the cheaper checks in
    // voicemailChatPerson() have passed. The answer is taken at build time; a later change in chat
    // shows only in a new pane.
    const std::optional<ChatPerson> person = voicemailChatPerson(
        message, container.read(collaborationSummaryProvider)->state(),
        [&container] { return container.read(chatPeopleIndexProvider)->state(); });
    if (person) {
        m_write = new PbxButton(PbxButtonKind::outlined, l10n.voicemailWrite(), this);
        m_write->setGlyph(lucide::messageSquare);
        // The window is the context, not the pane: a rebuild of the view can delete the pane while
        // the chat is still opening, and voicemailWrite() gives up when its context is gone.
        connect(m_write, &PbxButton::clicked, this, [this, at, person = *person] {
            unawaited(voicemailWrite(window(), at, person), ignoreTaskError);
        });
        reach->addWidget(m_write, 1);
    }
    column->addLayout(reach);

    QList<PbxFact> facts;
    if (mailbox)
        facts.append({l10n.desktopVoicemailMailbox(), voicemailMailboxChip(l10n, *mailbox)});
    // Converted before formatting because the date can change too: 22:30 UTC on 3 May is 00:30 on
    // 4 May two hours further east.
    const QDateTime recorded = message.createdAt.toLocalTime();
    facts.append({l10n.desktopVoicemailRecorded(),
                  formatSkeleton(l10n, recorded, DateSkeleton::yMMMd) + u' ' +
                      formatSkeleton(l10n, recorded, DateSkeleton::Hm)});
    facts.append({l10n.desktopVoicemailLength(),
                  formatVoicemailClock(std::chrono::seconds(message.durationSeconds))});
    column->addWidget(new PbxFactsCard(facts, 44, 13, 14, this));

    auto *changes = new QHBoxLayout;
    changes->setSpacing(8);
    m_notHeard = new PbxButton(PbxButtonKind::outlined, l10n.voicemailNotHeard(), this);
    // Only a heard message can be set back to not heard, hence one more condition than Delete has.
    // Both are decided once, here; the view builds a new pane when the voicemail state changes.
    m_notHeard->setEnabled(!offline && message.heard && message.actionsAvailable);
    connect(m_notHeard, &PbxButton::clicked, this, [this, at, message] {
        unawaited(voicemailMarkUnheard(window(), at, message), ignoreTaskError);
    });
    m_delete = new PbxButton(PbxButtonKind::outlined, l10n.desktopVoicemailDelete(), this);
    setPbxDangerLabel(m_delete);
    m_delete->setEnabled(!offline && message.actionsAvailable);
    // The pane's Delete keeps the selection, so Undo brings the message back open.
    connect(m_delete, &PbxButton::clicked, this, [this, at, message] {
        if (at)
            voicemailDelete(window(), *at, message);
    });
    changes->addWidget(m_notHeard, 1);
    changes->addWidget(m_delete, 1);
    column->addLayout(changes);

    // The note names the shared mailbox by its number, or by its label when it has none.
    if (mailbox && mailbox->shared) {
        auto *note = new PbxText(
            l10n.desktopVoicemailSharedNote(mailbox->number.value_or(mailbox->label)), this);
        note->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
        column->addWidget(note);
    }
    column->addStretch(1);

    // Must stay after all the controls are created, since follow() writes to them. Reading the
    // state first lets a pane opened on a message that is already playing show this at once,
    // without waiting for the next change.
    follow(container.read(voicemailPlaybackProvider)->state());
    container.watch(this, voicemailPlaybackProvider,
                    [this](const VoicemailPlayerState &playback) { follow(playback); });
}

// One player serves all messages, so the state may belong to another one. The pane then shows
// position zero, no waveform and disabled seek buttons, while play and speed stay usable.
void DesktopVoicemailPane::follow(const VoicemailPlayerState &playback)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool current = playback.messageId == m_message.id;
    const bool playing = playback.playing(m_message.id);
    const milliseconds position = current ? playback.position : milliseconds(0);
    // Widened before the multiplication so that the milliseconds cannot overflow an int.
    const qint64 duration = qint64(m_message.durationSeconds) * 1000;
    // At 10,000 ms of a 40-second message this gives 0.25. A length of zero would divide by zero,
    // and the length is in whole seconds, so a position of 12,400 ms in a 12-second message would
    // pass 1 without the clamp.
    const double progress =
        duration == 0 ? 0 : std::clamp(double(position.count()) / double(duration), 0.0, 1.0);
    m_waveform->setWave(current ? playback.waveform : QList<double>{}, progress);
    m_position->setText(formatVoicemailClock(position));
    m_back->setEnabled(current);
    m_forward->setEnabled(current);
    m_play->setGlyph(playing ? lucide::pause : lucide::play);
    const QString tip = playing ? l10n.voicemailPause() : l10n.voicemailPlay();
    m_play->setToolTip(tip);
    m_play->setAccessibleName(tip);
    m_play->setEnabled(!m_offline);
    // There are two labels only: exactly 1.0 reads as normal, any other rate as fast.
    m_speed->setText(playback.rate == 1.0 ? l10n.voicemailRateNormal() : l10n.voicemailRateFast());
    m_failure->setVisible(current && playback.phase == VoicemailPlayback::failed);
}

QString DesktopVoicemailPane::positionText() const
{
    return m_position->text();
}

} // namespace halvestra
