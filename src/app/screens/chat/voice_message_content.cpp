/*
 * Shows one voice message and drives its playback through voicePlaybackProvider, which the other
 * voice messages share. A click on the button, or a press or drag on the waveform's area, asks the
 * controller to toggle or seek; the view changes nothing itself then, but waits for the new
 * playback state, which follow turns into button, waveform, name and time. The result of each
 * request comes back separately and decides whether a snack is shown.
 */
#include "app/screens/chat/voice_message_content.h"

#include "app/screens/chat/voice_round_button.h"
#include "app/screens/chat/voice_waveform.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_snack_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/voice_time.h"
#include "runtime/async/unawaited.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace halvestra {

namespace {

constexpr int kPlaySide = 40;
constexpr int kPlayIcon = 20;
constexpr int kAreaHeight = 44;
constexpr int kGap = 8;
constexpr int kOwnFillAlpha = 46; // 18 % of 255

PbxTextStyle timeStyle(const PbxTheme &theme, bool mine)
{
    return theme.text.labelSmall.tabular().withColor(mine ? theme.colors.onOwnBubbleMuted
                                                          : theme.colors.textMuted);
}

} // namespace

// The waveform's area: it takes taps anywhere in it (not only on bars), and drags while the
// note is current; each moves playback to x / width.
class VoiceSeekArea : public QWidget
{
public:
    // current is asked anew at each drag step, because another note can take over playback while
    // this view exists.
    VoiceSeekArea(VoiceMessageContent *content, std::function<bool()> current)
        : QWidget(content)
        , m_content(content)
        , m_current(std::move(current))
    {
        setMinimumHeight(kAreaHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press seeks whether or not the note is current, unlike a drag.
        if (event->button() == Qt::LeftButton)
            seekTo(event->position().x());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if ((event->buttons() & Qt::LeftButton) && m_current())
            seekTo(event->position().x());
    }

private:
    void seekTo(qreal x)
    {
        // A drag can leave the area while the button is held, so x may be negative or beyond the
        // width; the clamp keeps the fraction in 0 to 1. At a width of 150, x = 60 gives 0.4 and x
        // = 180 gives 1. A width of 0 gives 0 rather than a division by zero.
        m_content->seekAt(width() > 0 ? std::clamp(x / width(), 0.0, 1.0) : 0.0);
    }

    VoiceMessageContent *m_content;
    std::function<bool()> m_current;
};

VoiceMessageContent::VoiceMessageContent(ProviderContainer &container, Message message, bool mine,
                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_message(std::move(message))
    , m_mine(mine)
{
    setObjectName(QStringLiteral("voice-message"));
    setFixedWidth(contentWidth);
    VoiceRoundButton::Look look;
    if (mine) {
        look.fill = [](const PbxTheme &t) {
            QColor fill = t.colors.onOwnBubble;
            fill.setAlpha(kOwnFillAlpha);
            return fill;
        };
        look.icon = [](const PbxTheme &t) { return t.colors.onOwnBubble; };
    } else {
        look.fill = [](const PbxTheme &t) { return t.colors.primary; };
        look.icon = [](const PbxTheme &t) { return t.colors.onPrimary; };
    }
    // Disabled only while loading, drawn as it is.
    look.disabledFill = look.fill;
    look.disabledIcon = look.icon;
    m_play = new VoiceRoundButton(kPlaySide, kPlayIcon, std::move(look), this);
    connect(m_play, &QAbstractButton::clicked, this, [this] { toggle(); });

    m_area = new VoiceSeekArea(this, [this] {
        return m_container.read(voicePlaybackProvider)->state().isCurrent(m_message.id);
    });
    m_waveform = new VoiceWaveform(m_area);
    auto *areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(m_waveform, 0, Qt::AlignVCenter);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(m_area, 1);
    // The time is painted at the right; this keeps its room.
    const PbxTheme &theme = pbxThemeOf(this);
    // Tabular digits share one width, so the room measured for 00:00 fits other times of that
    // length.
    row->addSpacing(int(std::ceil(pbxTextWidth(QStringLiteral("00:00"), timeStyle(theme, mine)))));

    m_waveform->setValues(m_message.voice ? m_message.voice->waveform : QList<int>{});
    // The playing note's position moves many times a second; only the note it was or is
    // concerns this view, so the other voice messages on screen are left as they are.
    container.listen(this, voicePlaybackProvider,
                     [this](const VoicePlaybackState &previous, const VoicePlaybackState &next) {
                         // When playback passes from this note to another, next no longer names
                         // it; without the test on previous its button would go on showing pause.
                         if (previous.isCurrent(m_message.id) || next.isCurrent(m_message.id))
                             follow(next);
                     });
    follow(container.read(voicePlaybackProvider)->state());
}

QWidget *VoiceMessageContent::seekArea() const
{
    return m_area;
}

// Rebuilds what is shown from the playback state, keeping nothing from the call before. A note
// that is not current is drawn idle: play glyph, no progress, and its full length as the time in
// place of the position.
void VoiceMessageContent::follow(const VoicePlaybackState &playback)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const PbxTheme &theme = pbxThemeOf(this);
    const bool current = playback.isCurrent(m_message.id);
    const bool playing = current && playback.phase == VoicePlaybackPhase::playing;
    const bool loading = current && playback.phase == VoicePlaybackPhase::loading;
    const std::chrono::milliseconds position =
        current ? playback.position : std::chrono::milliseconds(0);
    const std::chrono::milliseconds total =
        m_message.voice ? m_message.voice->duration() : std::chrono::milliseconds(0);
    // A message without voice data has a total of 0 and stays at 0 instead of being divided by it.
    // 3000 ms of 12000 gives 0.25; a position past the total is held at 1.
    m_progress = total.count() >= 1
                     ? std::clamp(double(position.count()) / double(total.count()), 0.0, 1.0)
                     : 0.0;

    // A disabled button emits no clicks, so toggle cannot be asked for again from here while the
    // note loads; the seek area stays active.
    m_play->setEnabled(!loading);
    m_play->setBusy(loading);
    m_play->setGlyph(playing ? lucide::pause : lucide::play);
    m_play->setLabel(playing ? l10n.chatVoicePause() : l10n.chatVoicePlay());

    m_waveform->setColors(m_mine ? theme.colors.onOwnBubble : theme.colors.primary,
                          m_mine ? theme.colors.onOwnBubbleMuted : theme.colors.textMuted);
    m_waveform->setProgress(m_progress);
    m_area->setAccessibleName(
        current ? l10n.chatVoicePlayed(formatVoiceTime(position), formatVoiceTime(total))
                : l10n.chatVoiceMessage(formatVoiceTime(total)));
    m_time = formatVoiceTime(current ? position : total);
    update();
}

void VoiceMessageContent::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    const PbxTextStyle style = timeStyle(theme, m_mine);
    // Measured from the current text so that it sits against the right edge, in the room the row
    // layout leaves free.
    const qreal width = std::ceil(pbxTextWidth(m_time, style)) + 1;
    paintPbxLine(painter, QRectF(this->width() - width, 0, width, height()), m_time, style);
}

void VoiceMessageContent::toggle()
{
    reportWhenDone(m_container.read(voicePlaybackProvider)->toggle(m_message));
}

void VoiceMessageContent::seekAt(double fraction)
{
    reportWhenDone(m_container.read(voicePlaybackProvider)->seek(m_message, fraction));
}

void VoiceMessageContent::reportWhenDone(QCoro::Task<VoicePlayResult> task)
{
    // The lambda captures nothing: a coroutine's parameters live in its frame, while captures
    // would go with the temporary lambda before the coroutine resumes. The QPointer turns null if
    // the view is destroyed during the wait, so the playback request may outlast the view.
    unawaited(
        [](QCoro::Task<VoicePlayResult> running,
           QPointer<VoiceMessageContent> view) -> QCoro::Task<void> {
            const VoicePlayResult result = co_await std::move(running);
            // Reported only while the view is still shown.
            if (view)
                view->report(result);
        }(std::move(task), QPointer<VoiceMessageContent>(this)),
        ignoreTaskError);
}

void VoiceMessageContent::report(VoicePlayResult result)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    switch (result) {
    case VoicePlayResult::ok:
        return;
    case VoicePlayResult::inCall:
        showPbxSnack(this, l10n.chatVoiceInCall());
        return;
    case VoicePlayResult::failed:
        showPbxSnack(this, l10n.chatVoicePlayFailed());
        return;
    }
}

} // namespace halvestra
