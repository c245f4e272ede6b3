/*
 * Shows a recording from two providers, its state and its time limit, and passes send and delete
 * on to the callbacks it was given. A change in either provider leads to follow, which takes both
 * values and refreshes the dot, time, levels, send button and hint together. Whether the record
 * control is held is fixed at construction: it picks the send glyph and the hint text, and decides
 * if a lock hint exists. The lock hint may live in the surrounding widget, so each resize of the
 * bar places it again.
 */
#include "app/screens/chat/voice_recorder_bar.h"

#include "app/screens/chat/voice_round_button.h"
#include "app/screens/chat/voice_waveform.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_dot.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/voice/voice_waveform.h"
#include "l10n/app_localizations.h"
#include "l10n/voice_time.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

namespace {

constexpr int kDot = 10;
constexpr int kSendSide = 52;
constexpr int kSendIcon = 22;
constexpr int kLockWidth = 52;
constexpr int kLockAbove = 116;
constexpr int kLockLock = 20;
constexpr int kLockArrow = 16;
constexpr int kLockGap = 6;
constexpr int kLockPadding = 12;
constexpr char32_t kStopAndSend = 0xE4F2;

// The pill above the send control that shows the upward slide locking a held recording.
class LockHint : public QWidget
{
public:
    explicit LockHint(QWidget *parent)
        : QWidget(parent)
    {
        setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Two paddings, the lock, and two arrows with a gap before each: 24 + 20 + 2 * 22 = 88.
        // The painting below walks down by the same constants, so an added icon has to be counted
        // here too.
        setFixedSize(kLockWidth, 2 * kLockPadding + kLockLock + 2 * (kLockGap + kLockArrow));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PbxTheme &theme = pbxThemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.colors.border, 1));
        painter.setBrush(theme.colors.surface);
        const qreal radius = kLockWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        // The lock stands at 12 and the arrows at 38 and 60; the last ends at 76, which leaves the
        // bottom padding of 12.
        qreal top = kLockPadding;
        paintPbxIcon(painter, QRectF(0, top, width(), kLockLock), lucide::lock, kLockLock,
                     theme.colors.textMuted);
        top += kLockLock + kLockGap;
        paintPbxIcon(painter, QRectF(0, top, width(), kLockArrow), lucide::chevronUp, kLockArrow,
                     theme.colors.textMuted);
        top += kLockArrow + kLockGap;
        painter.setOpacity(0.5);
        paintPbxIcon(painter, QRectF(0, top, width(), kLockArrow), lucide::chevronUp, kLockArrow,
                     theme.colors.textMuted);
    }
};

// The limit in whole minutes, halves away from zero.
QString minutesOf(qint64 limitMs)
{
    // 90000 ms is 1.5 and gives 2; 89999 ms gives 1, and a limit under 30000 ms gives 0.
    return QString::number(std::llround(double(limitMs) / 60000.0));
}

} // namespace

VoiceRecorderBar::VoiceRecorderBar(ProviderContainer &container, std::function<void()> onSend,
                                   std::function<void()> onDelete, bool holding, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_holding(holding)
{
    setObjectName(QStringLiteral("voice-recorder-bar"));
    const AppLocalizations &l10n = AppLocalizations::of(this);

    m_delete =
        new DesktopIconButton(lucide::trash, l10n.chatVoiceDeleteRecording(), std::move(onDelete));
    m_delete->setForeground([](const PbxTheme &t) { return t.colors.danger; });
    // The colour depends on m_recording, so follow sets that first and then asks for a repaint.
    m_dot = new PbxDot(kDot, [this](const PbxTheme &t) {
        return m_recording ? t.colors.danger : t.colors.textMuted;
    });
    m_time = new PbxText();
    m_time->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.tabular().withWeight(600); });
    m_waveform = new VoiceWaveform();
    m_waveform->setAlignEnd(true);
    VoiceRoundButton::Look look;
    look.fill = [](const PbxTheme &t) { return t.colors.primary; };
    look.icon = [](const PbxTheme &t) { return t.colors.onPrimary; };
    look.disabledFill = [](const PbxTheme &t) { return t.colors.muted; };
    look.disabledIcon = [](const PbxTheme &t) { return t.colors.textMuted; };
    m_send = new VoiceRoundButton(kSendSide, kSendIcon, std::move(look));
    m_send->setGlyph(holding ? lucide::arrowUp : kStopAndSend);
    m_send->setLabel(l10n.chatVoiceStopAndSend());
    connect(m_send, &QAbstractButton::clicked, this, [onSend = std::move(onSend)] { onSend(); });

    // The row has a widget of its own, so the live region covers the row and not the hint. follow
    // reaches it as the parent of m_time, so m_time must stay directly in this row.
    auto *rowHost = new QWidget();
    rowHost->setAccessibleName(l10n.chatVoiceStopAndSend());
    setPbxAccessibleRole(rowHost, PbxAccessibleRole::liveRegion);
    auto *row = new QHBoxLayout(rowHost);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    row->addWidget(m_waveform, 1, Qt::AlignVCenter);
    row->addWidget(m_send, 0, Qt::AlignVCenter);

    m_hint = new PbxText();
    m_hint->setAlignment(Qt::AlignHCenter);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(rowHost);
    column->addWidget(m_hint);

    if (holding) {
        // It floats above the bar, so it belongs to the view around the bar when there is one.
        m_lock = new LockHint(parent ? parent : this);
        m_lock->raise();
    }

    // Each listener gets just its own new value and reads the other from the container, so follow
    // has both.
    container.listen(this, voiceRecordingProvider,
                     [this](const VoiceRecordingState &, const VoiceRecordingState &next) {
                         follow(next, m_container.read(voiceRecordingLimitProvider));
                     });
    container.listen(this, voiceRecordingLimitProvider, [this](qint64, qint64 limit) {
        follow(m_container.read(voiceRecordingProvider)->state(), limit);
    });
    follow(container.read(voiceRecordingProvider)->state(),
           container.read(voiceRecordingLimitProvider));
}

void VoiceRecorderBar::follow(const VoiceRecordingState &state, qint64 limitMs)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_recording = state.phase == VoiceRecordingPhase::recording;
    m_dot->update();
    const QString time = formatVoiceTime(state.elapsed);
    m_time->setText(time);
    m_time->setAccessibleName(l10n.chatVoiceRecordingAt(time));
    m_time->parentWidget()->setAccessibleName(l10n.chatVoiceRecordingAt(time));

    QList<int> values;
    values.reserve(state.levels.size());
    for (const double level : state.levels)
        values.append(waveformValue(level));
    m_waveform->setValues(values);
    // A recording has no played part, so both colours are the same and the progress stays 0.
    const QColor muted = pbxThemeOf(this).colors.textMuted;
    m_waveform->setColors(muted, muted);
    m_waveform->setProgress(0);

    // The test looks at the phase alone: a reached limit does not by itself disable sending.
    m_send->setEnabled(state.phase != VoiceRecordingPhase::starting);

    const QString minutes = minutesOf(limitMs);
    // A reached limit outranks the other two hints, even while the control is held; the slide hint
    // does not name the limit.
    const QString hint = state.limitReached ? l10n.chatVoiceLimitReached(minutes)
                         : m_holding        ? l10n.chatVoiceSlideToLock()
                                            : l10n.chatVoiceTapSend(minutes);
    m_hint->setText(hint);
    // Copied out because the style function can run after this call, when the state reference may
    // no longer hold.
    const bool limitReached = state.limitReached;
    m_hint->setStyleFn([limitReached](const PbxTheme &t) {
        return t.text.bodySmall.resized(13, 18).withColor(limitReached ? t.colors.text
                                                                       : t.colors.textMuted);
    });
}

void VoiceRecorderBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLockHint();
}

// Works in the bar's coordinates first: for a bar 360 wide and 60 high, the 52 by 88 hint goes to
// x = 308, y = 60 - 116 - 88 = -144, so it ends at -56.
void VoiceRecorderBar::placeLockHint()
{
    if (!m_lock)
        return;
    // Its bottom 116 px above the bar's bottom, at the bar's right edge.
    const QPoint at(width() - m_lock->width(), height() - kLockAbove - m_lock->height());
    // mapTo needs an ancestor of the bar, so with a lock hint the bar must stay below the parent
    // it was built with.
    m_lock->move(m_lock->parentWidget() == this ? at : mapTo(m_lock->parentWidget(), at));
}

} // namespace halvestra
