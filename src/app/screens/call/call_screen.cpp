/*
 * Shows the current call and rebuilds its whole body when the phone state, the own number or
 * selected parts of the video state change. A rebuild first chooses between the video view and the
 * scrolled body, which stacks who is on the call above what can be done. The open keypad and the
 * digits sent must survive a rebuild and are kept in members; the call data is read afresh from
 * the providers. A press can cause the rebuild that replaces its own button, so old views are
 * deleted later, never on the spot.
 */
#include "app/screens/call/call_screen.h"

#include "app/desktop/sound_device_picker.h"
#include "app/screens/call/call_brand_button.h"
#include "app/screens/call/call_brand_text.h"
#include "app/screens/call/call_controls.h"
#include "app/screens/call/call_glyphs.h"
#include "app/screens/call/call_round_action.h"
#include "app/screens/call/call_status_line.h"
#include "app/screens/call/caller_label.h"
#include "app/screens/call/consultation_top.h"
#include "app/screens/call/keypad.h"
#include "app/screens/call/transfer_sheet.h"
#include "app/screens/call/video_call_note.h"
#include "app/screens/call/video_call_view.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_style.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/auth/sign_in_status.h"
#include "features/phone/call_minimised.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_messages.h"
#include "features/phone/phone_number_format.h"
#include "features/phone/phone_status.h"
#include "features/phone/video_call_controller.h"
#include "l10n/app_localizations.h"
#include "platform/lock_screen/lock_screen_gateway.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

using ColorOf = std::function<QColor(const PbxColors &)>;

const ColorOf onBrand = [](const PbxColors &c) { return c.onBrand; };
const ColorOf onBrandMuted = [](const PbxColors &c) { return c.onBrandMuted; };

// True for a consultation and for adding a person alike, since both run through transferStatus;
// the next two functions split it by purpose.
bool transferring(const PhoneState &s)
{
    return s.transferStatus != TransferStatus::idle;
}

bool adding(const PhoneState &s)
{
    return transferring(s) && s.consultationPurpose == ConsultationPurpose::conference;
}

// While a transfer runs, exactly one of adding() and consulting() holds: a purpose other than
// conference counts as consulting.
bool consulting(const PhoneState &s)
{
    return transferring(s) && !adding(s);
}

QString transferErrorText(const AppLocalizations &l10n, TransferError error)
{
    // There is no default case, so a compiler can warn when a new error has no text; the return
    // below serves a value outside the enum.
    switch (error) {
    case TransferError::holdFailed:
        return l10n.callTransferHoldFailed();
    case TransferError::transferFailed:
        return l10n.callTransferFailed();
    case TransferError::addFailed:
        return l10n.callAddFailed();
    case TransferError::conferenceFailed:
        return l10n.callConferenceFailed();
    }
    return QString();
}

// The line above the caller: "Incoming call to number ..." while ringing, else the own line,
// with the minimise button at its left when the call may be minimised.
QWidget *topLine(const AppLocalizations &l10n, bool incoming, const QString &ownNumber,
                 std::function<void()> minimise)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("call-top-line"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // While ringing, the dot and the text sit between two stretches and so stay centred together;
    // minimise is not used.
    if (incoming) {
        row->addStretch();
        row->addWidget(callDot([](const PbxColors &c) { return c.brandAccent; }), 0,
                       Qt::AlignVCenter);
        const QString lead = l10n.phoneIncomingCall();
        const QString toNumber = ownNumber.isEmpty() ? QString() : l10n.callToNumber(ownNumber);
        auto *line = new PbxText;
        line->setObjectName(QStringLiteral("call-incoming-line"));
        // Two spans in one line: the lead in weight 600, then the number in the muted colour, left
        // out when ownNumber is empty.
        line->setSpansFn([lead, toNumber](const PbxTheme &t) {
            QList<PbxTextSpan> out{{lead, 600, t.colors.onBrand}};
            if (!toNumber.isEmpty())
                out.append({toNumber, std::nullopt, t.colors.onBrandMuted});
            return out;
        });
        line->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium.resized(15, 22); });
        row->addWidget(line);
        row->addStretch();
        return bar;
    }
    bar->setFixedHeight(44);
    // A 44 wide box at each end, filled or not, keeps the line centred in the bar. The left one
    // holds the button only when minimise is set.
    auto *left = new QWidget;
    left->setFixedSize(44, 44);
    if (minimise) {
        auto *button = PbxButton::iconButton(call_glyph::minimise, l10n.callMinimise(), left);
        button->setObjectName(QStringLiteral("call-minimise"));
        button->setToolTip(l10n.callMinimise());
        button->setForegroundFn([](const PbxTheme &t) { return t.colors.onBrand; });
        button->setGeometry(0, 0, 44, 44);
        QObject::connect(button, &PbxButton::clicked, button, std::move(minimise));
    }
    row->addWidget(left);
    PbxText *line = callBrandText(ownNumber.isEmpty() ? QString() : l10n.callLine(ownNumber), 13,
                                  400, onBrandMuted, 1);
    line->setObjectName(QStringLiteral("call-line"));
    row->addWidget(line, 1, Qt::AlignVCenter);
    auto *right = new QWidget;
    right->setFixedSize(44, 44);
    row->addWidget(right);
    return bar;
}

// A chip saying the call is held or the microphone is muted.
QWidget *stateChip(char32_t glyph, const QString &label)
{
    auto *chip = new PbxBox([](const PbxTheme &t) { return t.colors.brandWarningSoft; }, 10);
    chip->setObjectName(QStringLiteral("call-state-chip"));
    chip->setFixedHeight(32);
    // The chip itself carries the name and the live region; its text is hidden from assistive
    // tools below, or it could be read twice.
    chip->setAccessibleName(label);
    setPbxAccessibleRole(chip, PbxAccessibleRole::liveRegion);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(new PbxIcon(glyph, 16, [](const PbxTheme &t) { return t.colors.brandWarning; }));
    PbxText *text =
        callBrandText(label, 13, 500, [](const PbxColors &c) { return c.brandWarning; });
    setPbxAccessibleRole(text, PbxAccessibleRole::hidden);
    row->addWidget(text, 0, Qt::AlignVCenter);
    return chip;
}

// As a live region its text can be announced without the focus moving to it, which suits errors
// and hints that appear during a call.
PbxText *brandNotice(const QString &text)
{
    PbxText *notice = callBrandText(text, 14, 400, onBrand);
    notice->setObjectName(QStringLiteral("call-notice"));
    notice->setAccessibleName(text);
    setPbxAccessibleRole(notice, PbxAccessibleRole::liveRegion);
    return notice;
}

// Serves both Decline and End, which differ only in label and action. Its 76 circle also gets the
// larger label of CallRoundAction.
CallRoundAction *endAction(const QString &label, std::function<void()> action)
{
    CallRoundAction::Look look;
    look.glyph = lucide::phoneOff;
    look.label = label;
    look.fill = [](const PbxTheme &t) { return t.colors.brandDanger; };
    look.content = [](const PbxTheme &t) { return t.colors.onDanger; };
    look.diameter = 76;
    look.emphasised = true;
    return new CallRoundAction(std::move(look), std::move(action));
}

// The handlers hold a QPointer, so a press after the controller is gone does nothing. The stretch
// puts Decline at the start and Answer at the end.
QWidget *incomingActions(const AppLocalizations &l10n, QPointer<PhoneController> phone)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("call-incoming-actions"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(endAction(l10n.callDecline(), [phone] {
        if (phone)
            phone->reject();
    }));
    layout->addStretch();
    CallRoundAction::Look answer;
    answer.glyph = lucide::phone;
    answer.label = l10n.callAnswer();
    answer.fill = [](const PbxTheme &t) { return t.colors.brandSuccess; };
    answer.content = [](const PbxTheme &t) { return t.colors.onDanger; };
    answer.diameter = 76;
    answer.emphasised = true;
    layout->addWidget(new CallRoundAction(std::move(answer), [phone] {
        if (phone)
            unawaited(phone->answer(), ignoreTaskError);
    }));
    return row;
}

// Under the consultation: connect the caller to the colleague, or go back to the caller.
QWidget *consultationPanel(const AppLocalizations &l10n, const PhoneState &state,
                           QPointer<PhoneController> phone)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("consultation-panel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Once the transfer is completing, neither connecting nor going back is offered, so the panel
    // stays empty.
    if (state.transferStatus == TransferStatus::completing)
        return panel;
    // Connecting needs the consulting stage; in any other stage that gets here the way back is the
    // sole button.
    if (state.transferStatus == TransferStatus::consulting) {
        auto *connect = new CallBrandButton(true, call_glyph::transfer, l10n.callConnectToClient());
        QObject::connect(connect, &QAbstractButton::clicked, panel, [phone] {
            if (phone)
                phone->completeConsultation();
        });
        column->addWidget(connect);
    }
    auto *back = new CallBrandButton(false, 0, l10n.callEndConsultation());
    QObject::connect(back, &QAbstractButton::clicked, panel, [phone] {
        if (phone)
            phone->cancelConsultation();
    });
    column->addWidget(back);
    return panel;
}

QWidget *addingStatus(const AppLocalizations &l10n, const PhoneState &state,
                      QPointer<PhoneController> phone)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("call-adding-status"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    // Completing means the calls are being merged. Before that the text names the target, or has
    // an empty name if none is set.
    const bool merging = state.transferStatus == TransferStatus::completing;
    const QString text =
        merging ? l10n.callMerging() : l10n.callAdding(state.transferTarget.value_or(QString()));
    PbxText *label = callBrandText(text, 15, 500, onBrand, 2);
    label->setObjectName(QStringLiteral("call-adding-text"));
    label->setAccessibleName(text);
    setPbxAccessibleRole(label, PbxAccessibleRole::liveRegion);
    layout->addWidget(label);
    // Cancel goes through cancelConsultation(), as in the consultation panel, and is no longer
    // offered once the merge has begun.
    if (!merging) {
        auto *cancel = new PbxButton(PbxButtonKind::text, l10n.cancel());
        cancel->setForegroundFn([](const PbxTheme &t) { return t.colors.brandAccent; });
        QObject::connect(cancel, &PbxButton::clicked, row, [phone] {
            if (phone)
                phone->cancelConsultation();
        });
        layout->addWidget(cancel);
    }
    layout->addStretch();
    return row;
}

} // namespace

// The subscriptions come after the layout is in place, because rebuild() adds the video view to
// it; the last line builds the first body.
CallScreen::CallScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_desktop(container.read(platformCapabilitiesProvider).isDesktop())
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("call-screen"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the scroll area and its viewport must leave their background unfilled, or they would
    // cover the gradient painted by paintEvent().
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    setPbxScrollBarsOnBrand(m_scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // A change of the phone state rebuilds the body, so the views in it can be built from a
    // snapshot.
    container.watch(this, phoneControllerProvider, [this](const PhoneState &) { rebuild(); });
    container.select(
        this, signInStatusProvider, [](const SignInStatus &s) { return s.primaryNumber; },
        [this](const QString &) { rebuild(); });
    // What the Video control and the choice of the whole view read; the note follows the rest.
    container.select(
        this, videoCallControllerProvider,
        [](const VideoCallState &s) {
            // Compared as one tuple: a change in any of the five rebuilds the body, while other
            // video changes leave it alone.
            return std::make_tuple(s.supported, s.callId, s.phase, s.unavailable, s.busy);
        },
        [this](const auto &) { rebuild(); });
    rebuild();
}

CallScreen::~CallScreen() = default;

void CallScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PbxColors &c = pbxColorsOf(this);
    // Runs over the current height, so brand is at the top edge and brandDeep at the bottom at any
    // size.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, c.brand);
    gradient.setColorAt(1, c.brandDeep);
    painter.fillRect(rect(), gradient);
}

// Active video takes the screen only in a call without a transfer; starting one brings the body
// back with its consultation or adding parts, even if the video phase stays active.
bool CallScreen::showsVideo(const PhoneState &state) const
{
    return state.status == PhoneStatus::inCall && !transferring(state) &&
           m_container.read(videoCallControllerProvider)->state().phase == VideoPhase::active;
}

void CallScreen::rebuild()
{
    // A copy, so all parts of one body are built from the same phone state even if the controller
    // moves on.
    const PhoneState state = m_container.read(phoneControllerProvider)->state();
    if (showsVideo(state)) {
        // An existing video view is kept over repeated rebuilds. The old body stays in the hidden
        // scroll area meanwhile, and with it the label m_digits points to.
        if (!m_video) {
            m_video = new VideoCallView(m_container, callerLabel(AppLocalizations::of(this), state),
                                        this);
            layout()->addWidget(m_video);
            m_scroll->hide();
            m_video->show();
        }
        return;
    }
    if (m_video) {
        // The view may hold the button whose press led here: it goes after this event.
        m_video->hide();
        m_video->deleteLater();
        m_video = nullptr;
        m_scroll->show();
    }
    // The old body may hold the button whose press led here: it goes after this event.
    if (QWidget *old = m_scroll->takeWidget()) {
        // Until then its views still hear of state changes and find their texts through here.
        old->setParent(this);
        old->hide();
        old->deleteLater();
    }
    // The label belongs to the old body. addActionGroup() sets it again when the keypad is open,
    // and pressKey() checks it for null.
    m_digits = nullptr;
    QWidget *body = buildBody(state);
    // setWidget() deletes a widget it replaces at once, which is why the old body was taken out
    // first.
    m_scroll->setWidget(body);
    // The scroll area gives its widget the window colour; the gradient shows through instead.
    body->setAutoFillBackground(false);
}

QWidget *CallScreen::buildBody(const PhoneState &state)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("call-body"));
    body->setAutoFillBackground(false);
    // The scroll area may hand it over before it has a parent: the texts come from this screen.
    body->setParent(m_scroll->viewport());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 12, 24, 32);
    column->setSpacing(0);
    addTopGroup(body, column, state);
    // Spare height goes between the groups, so the actions keep to the bottom.
    column->addStretch(1);
    addActionGroup(body, column, state);
    return body;
}

void CallScreen::addTopGroup(QWidget *body, QVBoxLayout *column, const PhoneState &state)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // A consultation has a top of its own; returning here leaves out the minimise button, the
    // status line, the chips and the notices below.
    if (consulting(state)) {
        column->addWidget(new ConsultationTop(m_container, state, !m_keypadOpen, body));
        return;
    }
    const bool incoming = state.status == PhoneStatus::incoming;
    const bool inCall = state.status == PhoneStatus::inCall;
    // Only a phone minimises, and only a call being placed or under way, not one still ringing.
    const bool mayMinimise = !m_desktop && (inCall || state.status == PhoneStatus::calling);
    std::function<void()> minimise;
    if (mayMinimise) {
        minimise = [c = QPointer<ProviderContainer>(&m_container)] {
            if (c)
                c->read(callMinimisedProvider)->minimise();
        };
    }
    const QString ownNumber = m_container.read(signInStatusProvider)->state().primaryNumber;
    column->addWidget(topLine(l10n, incoming, ownNumber, std::move(minimise)));

    // With the keypad open the avatar is dropped, which leaves its height to the keys.
    if (m_keypadOpen) {
        column->addSpacing(8);
    } else {
        column->addSpacing(incoming ? 40 : 24);
        const int size = incoming ? 104 : 88;
        auto *avatar = new PbxAvatar(size);
        avatar->setObjectName(QStringLiteral("call-avatar"));
        if (state.remoteName)
            avatar->setName(*state.remoteName);
        else
            avatar->setIcon(lucide::phone);
        avatar->setTone(PbxAvatarTone::onBrand);
        column->addWidget(avatar, 0, Qt::AlignHCenter);
        column->addSpacing(incoming ? 28 : 20);
    }

    PbxText *caller = callBrandText(callerLabel(l10n, state), incoming ? 32 : 30, 500, onBrand, 2);
    caller->setObjectName(QStringLiteral("call-caller"));
    column->addWidget(caller);
    if (const std::optional<QString> numberLine = callerNumberLine(state)) {
        PbxText *number = callBrandText(*numberLine, 16, 400, onBrandMuted, 1);
        number->setObjectName(QStringLiteral("call-number"));
        column->addSpacing(4);
        column->addWidget(number);
    }
    // A ringing call gets no status line, as the top line already says that it is incoming.
    if (!incoming) {
        column->addSpacing(8);
        column->addWidget(new CallStatusLine(state, m_container.read(appClockProvider), body));
    }
    // One chip at most, and held goes before muted: a call that is both shows only the hold chip.
    if (state.isHeld || state.isMuted) {
        column->addSpacing(12);
        column->addWidget(state.isHeld ? stateChip(call_glyph::pause, l10n.callOnHold())
                                       : stateChip(call_glyph::micOff, l10n.callMicrophoneMuted()),
                          0, Qt::AlignHCenter);
    }
    if (state.error) {
        column->addSpacing(12);
        column->addWidget(brandNotice(phoneErrorMessage(l10n, *state.error)));
    }
    if (inCall && state.conference && state.conference->pinRequired) {
        column->addSpacing(12);
        column->addWidget(brandNotice(l10n.callConferencePinHint()));
    }
    if (inCall && !transferring(state)) {
        auto *note = new VideoCallNote(m_container, callerLabel(l10n, state), body);
        column->addSpacing(12);
        column->addWidget(note, 0, Qt::AlignHCenter);
    }
}

void CallScreen::addActionGroup(QWidget *body, QVBoxLayout *column, const PhoneState &state)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QPointer<PhoneController> phone(m_container.read(phoneControllerProvider));
    const bool incoming = state.status == PhoneStatus::incoming;
    const bool inCall = state.status == PhoneStatus::inCall;
    const bool isConsulting = consulting(state);

    CallControlsSetup setup;
    setup.mobile = !m_desktop;
    setup.adding = adding(state);
    // The closures may capture this because the buttons holding them are children of this screen
    // and go with it.
    setup.openKeypad = [this] { setKeypadOpen(true); };
    if (m_desktop)
        setup.openSoundDevices = [this] {
            unawaited(showSoundDevicePicker(m_container, this), ignoreTaskError);
        };
    setup.pickTarget = [this](ConsultationPurpose purpose) {
        unawaited(pickTarget(purpose), ignoreTaskError);
    };
    QPointer<VideoCallController> video(m_container.read(videoCallControllerProvider));
    // Passed whatever its phase; CallControls decides whether the Video button shows and whether
    // it is enabled.
    setup.video = video->state();
    setup.requestVideo = [video] {
        if (video)
            unawaited(video->request(), ignoreTaskError);
    };

    // The order of the branches matters: an open keypad replaces the controls of every stage. With
    // it closed, a plain outgoing call not yet answered matches no branch and gets only the End
    // button below.
    if (m_keypadOpen) {
        // Starts with the digits already sent, so a rebuild or a reopened keypad still shows them.
        m_digits = new PbxText(m_sentDigits);
        m_digits->setObjectName(QStringLiteral("call-sent-digits"));
        m_digits->setStyleFn(
            [](const PbxTheme &t) { return t.text.headlineSmall.withColor(t.colors.onBrand); });
        m_digits->setAlignment(Qt::AlignHCenter);
        m_digits->setMinimumHeight(32);
        column->addWidget(m_digits);
        column->addSpacing(16);
        auto *keypad = new Keypad([this](const QString &key) { pressKey(key); }, true, {}, 64);
        keypad->setMaximumWidth(280);
        column->addWidget(keypad, 0, Qt::AlignHCenter);
        column->addSpacing(8);
        auto *hide = new PbxButton(PbxButtonKind::text, l10n.callHideKeypad());
        hide->setForegroundFn([](const PbxTheme &t) { return t.colors.onBrand; });
        connect(hide, &PbxButton::clicked, this, [this] { setKeypadOpen(false); });
        column->addWidget(hide, 0, Qt::AlignHCenter);
    } else if (incoming) {
        column->addWidget(incomingActions(l10n, phone));
    } else if (isConsulting) {
        // Must be set before the controls are made, as they read it in their constructor.
        setup.consultation = true;
        column->addWidget(new CallControls(state, phone, setup, body));
        column->addSpacing(24);
        column->addWidget(consultationPanel(l10n, state, phone));
    } else if (inCall) {
        // The call's controls stay while a person is added, but setup.adding leaves out Video,
        // Transfer and Add person, so no second transfer starts from them.
        if (setup.adding) {
            column->addWidget(addingStatus(l10n, state, phone));
            column->addSpacing(16);
        }
        column->addWidget(new CallControls(state, phone, setup, body));
    }

    // Shown below whatever actions are up, the keypad included, as long as the state holds the
    // error.
    if (state.transferError) {
        column->addSpacing(16);
        column->addWidget(brandNotice(transferErrorText(l10n, *state.transferError)));
    }
    // Ringing has Decline and a consultation has its own way back, so neither gets End; in the
    // other stages it also shows under an open keypad.
    if (!incoming && !isConsulting) {
        column->addSpacing(28);
        CallRoundAction *end = endAction(l10n.callEnd(), [phone] {
            if (phone)
                phone->hangUp();
        });
        end->setObjectName(QStringLiteral("call-end"));
        column->addWidget(end, 0, Qt::AlignHCenter);
    }
}

void CallScreen::setKeypadOpen(bool open)
{
    // Asking for the state it is already in spares a rebuild.
    if (m_keypadOpen == open)
        return;
    m_keypadOpen = open;
    rebuild();
}

// Pressing 1, 2 and # leaves 12# on the screen. The label is changed in place, without rebuild(),
// so the keypad being pressed is not replaced by this call.
void CallScreen::pressKey(const QString &key)
{
    m_sentDigits += key;
    if (m_digits)
        m_digits->setText(m_sentDigits);
    m_container.read(phoneControllerProvider)->sendDtmf(key);
}

// Asks to unlock the screen first and stops if that fails. It then clears the last transfer error,
// so that an old notice does not stay beside the new attempt, and lets the user pick: through a
// route on desktop, in a sheet on a phone.
QCoro::Task<void> CallScreen::pickTarget(ConsultationPurpose purpose)
{
    // The screen may be deleted during the wait, so self is tested before any member is used
    // again.
    QPointer<CallScreen> self(this);
    // Held as a shared_ptr in the coroutine, so the gateway lives through the wait even if the
    // container lets it go.
    const std::shared_ptr<LockScreenGateway> lockScreen =
        m_container.read(lockScreenGatewayProvider);
    auto asking = lockScreen->askToUnlock();
    const bool unlocked = co_await std::move(asking);
    if (!unlocked || !self)
        co_return;
    m_container.read(phoneControllerProvider)->clearTransferError();
    if (m_desktop) {
        const QString path =
            purpose == ConsultationPurpose::transfer ? Routes::callTransfer() : Routes::callAdd();
        m_container.read(routeRequestsProvider)->push(path);
        co_return;
    }
    auto sheet = showTransferSheet(this, m_container, purpose);
    // No member is used after this last wait, so self needs no second test.
    co_await std::move(sheet);
}

} // namespace halvestra
