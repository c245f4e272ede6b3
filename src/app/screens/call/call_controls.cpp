/*
 * Builds the round buttons of a call from a snapshot of the phone state and the setup, then wraps
 * them in centred rows. The buttons do not follow later state changes; the call screen makes new
 * controls for those. One function does the row arithmetic: the size queries only measure with it,
 * while a resize also moves the buttons and remembers the width.
 */
#include "app/screens/call/call_controls.h"

#include "app/screens/call/call_glyphs.h"
#include "app/screens/call/call_round_action.h"
#include "design/pbx_icon.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"

#include <QPointer>

namespace halvestra {

namespace {

constexpr int kColumnGap = 20;
constexpr int kRowGap = 24;

} // namespace

CallControls::CallControls(const PhoneState &state, PhoneController *phone, CallControlsSetup setup,
                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("call-controls"));
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    QPointer<PhoneController> controller(phone);
    // Wraps a controller method as a click action that does nothing once the controller is gone.
    const auto op = [controller](void (PhoneController::*method)()) {
        return [controller, method] {
            if (controller)
                (controller.data()->*method)();
        };
    };
    // The list keeps the order of these calls, which is the order place() lays the buttons out in.
    const auto add = [this](CallRoundAction *action) {
        action->setParent(this);
        m_actions.append(action);
    };

    add(CallRoundAction::toggle(call_glyph::mute(state.isMuted),
                                state.isMuted ? l10n.callMuted() : l10n.callMute(),
                                state.isMuted ? l10n.callUnmute() : l10n.callMute(), state.isMuted,
                                op(&PhoneController::toggleMute)));
    if (setup.mobile)
        add(CallRoundAction::toggle(call_glyph::volume, l10n.callSpeaker(), QString(),
                                    state.isSpeakerOn, op(&PhoneController::toggleSpeaker)));
    else
        add(CallRoundAction::toggle(call_glyph::headphones, l10n.callSound(), QString(), false,
                                    setup.openSoundDevices));
    add(CallRoundAction::toggle(call_glyph::keypad, l10n.callKeypad(), QString(), false,
                                setup.openKeypad));
    const std::optional<VideoCallState> &video = setup.video;
    // When video is supported but cannot be asked for now, for example while busy, the button
    // still shows but gets an empty action, which CallRoundAction turns into a disabled one.
    if (video && video->supported && video->callId && !setup.consultation && !setup.adding) {
        const bool enabled =
            video->phase == VideoPhase::voice && !video->unavailable && !video->busy;
        add(CallRoundAction::toggle(call_glyph::video, l10n.callVideo(),
                                    enabled ? l10n.callAskForVideo() : l10n.callVideoUnavailable(),
                                    false, enabled ? setup.requestVideo : std::function<void()>()));
        m_actions.last()->setObjectName(QStringLiteral("call-video"));
    }
    if (!setup.consultation) {
        add(CallRoundAction::toggle(call_glyph::hold(state.isHeld),
                                    state.isHeld ? l10n.callResume() : l10n.callHold(), QString(),
                                    state.isHeld, op(&PhoneController::toggleHold)));
    }
    if (!setup.consultation && !setup.adding) {
        // A copy for the two closures, since setup ends with the constructor. They call it
        // unchecked, so pickTarget must be set whenever these two buttons are shown.
        const auto pick = setup.pickTarget;
        add(CallRoundAction::toggle(call_glyph::transfer, l10n.callTransfer(), QString(), false,
                                    [pick] { pick(ConsultationPurpose::transfer); }));
        add(CallRoundAction::toggle(call_glyph::userPlus, l10n.callAddPerson(), QString(), false,
                                    [pick] { pick(ConsultationPurpose::conference); }));
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// At width 304 three 88 wide buttons fit exactly (88 + 20 + 88 + 20 + 88). Seven give rows of 3, 3
// and 1, the last starting at x = (304 - 88) / 2 = 108; with buttons 116 high the result is 3 *
// 140 - 24 = 396.
int CallControls::place(int width, bool apply) const
{
    // Rows of as many actions as fit, each row centred.
    QList<QList<CallRoundAction *>> rows(1);
    int used = 0;
    for (CallRoundAction *action : m_actions) {
        const int w = action->width();
        // An empty row takes its button whatever the width, so one that is too wide still gets a
        // place.
        if (!rows.last().isEmpty() && used + kColumnGap + w > width) {
            rows.append(QList<CallRoundAction *>());
            used = 0;
        }
        used += (rows.last().isEmpty() ? 0 : kColumnGap) + w;
        rows.last().append(action);
    }
    int y = 0;
    for (const auto &row : rows) {
        int rowWidth = 0;
        int rowHeight = 0;
        for (CallRoundAction *action : row) {
            rowWidth += action->width() + (rowWidth ? kColumnGap : 0);
            rowHeight = std::max(rowHeight, action->height());
        }
        int x = (width - rowWidth) / 2;
        for (CallRoundAction *action : row) {
            if (apply)
                action->move(x, y);
            x += action->width() + kColumnGap;
        }
        y += rowHeight + kRowGap;
    }
    // The gap after the last row is not part of the height.
    return std::max(0, y - kRowGap);
}

int CallControls::heightForWidth(int width) const
{
    return place(width, false);
}

QSize CallControls::sizeHint() const
{
    // Three toggles a row, as on a phone; once placed, as many rows as the given width needs, so
    // a wide window does not keep the phone's height.
    const int w = 3 * 88 + 2 * kColumnGap;
    return QSize(w, place(m_placedWidth > 0 ? m_placedWidth : w, false));
}

void CallControls::resizeEvent(QResizeEvent *)
{
    // Read before m_placedWidth changes, as sizeHint() depends on it. The layout is told only when
    // the height differs: from 304 to 800 wide, seven buttons go into one row and 396 becomes 116.
    const int before = sizeHint().height();
    m_placedWidth = width();
    if (place(width(), true) != before)
        updateGeometry();
}

} // namespace halvestra
