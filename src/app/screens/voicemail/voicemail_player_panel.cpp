/*
 * Builds the controls for one open voicemail message and keeps them in step with a playback state
 * that lives in the container. Clicks go out to the playback provider or the voicemail action
 * functions, and the result comes back through follow(). The constructor makes its widgets and
 * layouts before it calls showWriteButton() and follow(), because both work on them. The write
 * button is the one control made and deleted later, as chat and its people change.
 */
#include "app/screens/voicemail/voicemail_player_panel.h"

#include "app/screens/voicemail/voicemail_actions.h"
#include "app/screens/voicemail/voicemail_wording.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_people.h"
#include "features/chat/collaboration_summary.h"
#include "features/voicemail/voicemail_playback_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace halvestra {

using std::chrono::milliseconds;

namespace {

// Tabular figures share one width, so the clock does not shift sideways as its digits change.
PbxText *clockText(QWidget *parent)
{
    auto *text = new PbxText(QString(), parent);
    text->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.tabular().withColor(t.colors.textMuted); });
    return text;
}

} // namespace

VoicemailPlayerPanel::VoicemailPlayerPanel(ProviderContainer &container,
                                           const VoicemailMessage &message, bool offline,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_message(message)
    , m_offline(offline)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    const QPointer<ProviderContainer> at = &container;

    m_play = new PbxButton(PbxButtonKind::filled, QString(), this);
    m_play->setGlyph(lucide::play);
    m_play->setFixedSize(48, 48);
    m_spinner = new PbxSpinner(m_play);
    // A 20 pixel spinner in the middle of the 48 pixel button: (48 - 20) / 2 = 14.
    m_spinner->setGeometry(14, 14, 20, 20);
    m_spinner->hide();
    connect(m_play, &PbxButton::clicked, this, [at, message] {
        if (at)
            unawaited(at->read(voicemailPlaybackProvider)->toggle(message), ignoreTaskError);
    });

    // The slider counts milliseconds: 75 seconds give 0 to 75000. A message of zero length still
    // gets 0 to 1, so the range is not empty.
    const int maximum = std::max(1, message.durationSeconds * 1000);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, maximum);
    m_slider->setAccessibleName(l10n.voicemailPlaybackPosition());
    const auto seekTo = [this, at](int value) {
        if (at)
            at->read(voicemailPlaybackProvider)->seek(m_message, milliseconds(value));
    };
    connect(m_slider, &QSlider::sliderMoved, this, seekTo);
    // actionTriggered comes before the slider takes its new value, so sliderPosition() is the
    // target while value() would still be the old one. SliderMove is left out because sliderMoved
    // already sends the drag.
    connect(m_slider, &QSlider::actionTriggered, this, [this, seekTo](int action) {
        // Clicks on the groove and keys move the slider without a drag.
        if (action != QAbstractSlider::SliderMove)
            seekTo(m_slider->sliderPosition());
    });
    m_position = clockText(this);
    m_duration = clockText(this);
    m_duration->setAlignment(Qt::AlignRight);
    m_duration->setText(formatVoicemailClock(std::chrono::seconds(message.durationSeconds)));

    m_speed = new PbxButton(PbxButtonKind::text, l10n.voicemailRateNormal(), this);
    m_speed->setToolTip(l10n.voicemailPlaybackSpeed());
    m_speed->setAccessibleDescription(l10n.voicemailPlaybackSpeed());
    connect(m_speed, &PbxButton::clicked, this, [at] {
        if (at)
            at->read(voicemailPlaybackProvider)->toggleRate();
    });

    m_failure = new PbxText(l10n.voicemailPlaybackFailed(), this);
    m_failure->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.danger); });
    m_failure->hide();

    m_actions = new QWidget(this);
    m_callBack = new PbxButton(PbxButtonKind::filled, l10n.voicemailCallBack(), m_actions);
    m_callBack->setGlyph(lucide::phone);
    m_callBack->setEnabled(message.callerNumber.has_value());
    connect(m_callBack, &PbxButton::clicked, this, [at, message] {
        if (at)
            voicemailCallBack(*at, message);
    });
    m_mark = PbxButton::iconButton(lucide::eyeOff, l10n.voicemailMarkNotHeard(), m_actions);
    m_mark->setToolTip(l10n.voicemailMarkNotHeard());
    // Set once, as the message and the offline flag do not change within a panel; the screen
    // builds a new one when its state does. A message not yet heard has nothing to mark.
    m_mark->setEnabled(!offline && message.heard && message.actionsAvailable);
    connect(m_mark, &PbxButton::clicked, this, [this, at, message] {
        // The window is the context, not the panel, because a changed list makes the screen
        // replace the panel while the answer is still on its way.
        unawaited(voicemailMarkUnheard(window(), at, message), ignoreTaskError);
    });
    m_delete = PbxButton::iconButton(lucide::trash, l10n.voicemailDeleteMessage(), m_actions);
    m_delete->setToolTip(l10n.voicemailDeleteMessage());
    m_delete->setForegroundFn([](const PbxTheme &t) { return t.colors.danger; });
    m_delete->setEnabled(!offline && message.actionsAvailable);
    connect(m_delete, &PbxButton::clicked, this, [this, at, message] {
        if (at)
            voicemailDelete(window(), *at, message);
    });

    // showWriteButton() inserts at index 1, so the call back button has to stay first and the
    // stretch right after it.
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    actions->addWidget(m_callBack);
    actions->addStretch(1);
    actions->addWidget(m_mark);
    actions->addWidget(m_delete);

    auto *times = new QHBoxLayout;
    times->setContentsMargins(0, 0, 0, 0);
    times->addWidget(m_position);
    times->addStretch(1);
    times->addWidget(m_duration);
    auto *track = new QVBoxLayout;
    track->setSpacing(2);
    track->addWidget(m_slider);
    track->addLayout(times);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    controls->addWidget(m_play, 0, Qt::AlignVCenter);
    controls->addLayout(track, 1);
    controls->addWidget(m_speed, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(10);
    column->addLayout(controls);
    column->addWidget(m_failure);
    column->addWidget(m_actions);

    showWriteButton();
    // Reduced to one bool, so a new summary that leaves chat as usable as before does not rebuild
    // the button.
    container.select(
        this, collaborationSummaryProvider,
        [](const CollaborationSummary &summary) { return summary.chatUsable(); },
        [this](bool) { showWriteButton(); });
    // Applied by hand once, so a panel rebuilt in mid-playback opens with the pause button and the
    // current position.
    follow(container.read(voicemailPlaybackProvider)->state());
    container.watch(this, voicemailPlaybackProvider,
                    [this](const VoicemailPlayerState &playback) { follow(playback); });
}

VoicemailPlayerPanel::~VoicemailPlayerPanel() = default;

// Decides anew whether the message has a chat person and rebuilds the button to match. It can run
// many times and leaves at most one button and one subscription.
void VoicemailPlayerPanel::showWriteButton()
{
    bool peopleRead = false;
    const std::optional<ChatPerson> person = voicemailChatPerson(
        m_message, m_container.read(collaborationSummaryProvider)->state(), [&] {
            // Set only if voicemailChatPerson() asks for the people, which tells below whether
            // their changes matter to this message.
            peopleRead = true;
            return m_container.read(chatPeopleIndexProvider)->state();
        });
    // The chat people are followed only while this message may have one.
    if (peopleRead && !m_people.isOpen())
        m_people = m_container.watch(this, chatPeopleIndexProvider,
                                     [this](const QList<ChatPerson> &) { showWriteButton(); });
    else if (!peopleRead)
        m_people.close();
    delete m_write;
    m_write = nullptr;
    if (!person)
        return;
    m_write = new PbxButton(PbxButtonKind::outlined, AppLocalizations::of(this).voicemailWrite(),
                            m_actions);
    connect(m_write, &PbxButton::clicked, this,
            [this, at = QPointer<ProviderContainer>(&m_container), person = *person] {
                unawaited(voicemailWrite(window(), at, person), ignoreTaskError);
            });
    static_cast<QHBoxLayout *>(m_actions->layout())->insertWidget(1, m_write);
}

// The state describes one message at a time. When its id is another's, this panel falls back to
// the play icon, position zero and a disabled slider, while the speed label still shows the shared
// rate.
void VoicemailPlayerPanel::follow(const VoicemailPlayerState &playback)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool current = playback.messageId == m_message.id;
    const bool loading = current && playback.phase == VoicemailPlayback::loading;
    const bool playing = current && playback.phase == VoicemailPlayback::playing;
    m_play->setGlyph(loading ? 0 : playing ? lucide::pause : lucide::play);
    const QString tip = playing ? l10n.voicemailPause() : l10n.voicemailPlay();
    m_play->setToolTip(tip);
    m_play->setAccessibleName(tip);
    m_play->setEnabled(!m_offline && !loading);
    m_spinner->setVisible(loading);

    const milliseconds position = current ? playback.position : milliseconds(0);
    {
        // While the handle is held down, setValue() also emits sliderMoved, which would send the
        // playback's own position back to it as a seek.
        const QSignalBlocker quiet(m_slider);
        // Clamped as 64 bits before the cast to int: on a 12 second message a position of 12040 ms
        // becomes 12000.
        m_slider->setValue(int(std::clamp<qint64>(position.count(), 0, m_slider->maximum())));
    }
    m_slider->setEnabled(current && !m_offline);
    m_position->setText(formatVoicemailClock(position));
    m_speed->setText(playback.rate == 1.0 ? l10n.voicemailRateNormal() : l10n.voicemailRateFast());
    m_failure->setVisible(current && playback.phase == VoicemailPlayback::failed);
}

QString VoicemailPlayerPanel::positionText() const
{
    return m_position->text();
}

QString VoicemailPlayerPanel::durationText() const
{
    return m_duration->text();
}

} // namespace halvestra
