/*
 * Keeps the window's mode in step with the phone. Phone changes, window events and notice events
 * are connected in the constructor: a phone change runs onPhone(), which awaits the ringing,
 * answered and ended steps in that order, while window events lead to the mini window or to
 * close(), and notice buttons go back to the phone controller. The mode is set before the window
 * is asked to change its shape. The coroutines can outlive the presenter, so those that use its
 * members after a wait check an AliveGuard first.
 */
#include "app/desktop/desktop_call_presenter.h"

#include "app/desktop/desktop_window.h"
#include "features/desktop/desktop_notice.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "features/desktop/desktop_ringtone.h"
#include "features/desktop/desktop_system.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "l10n/locale_resolution.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

namespace {

// Ringing, answering and dialling count as a call too. Moving between these four statuses
// therefore never looks like the end of a call; only leaving the group does.
bool isCallStatus(PhoneStatus status)
{
    return status == PhoneStatus::incoming || status == PhoneStatus::answering ||
           status == PhoneStatus::calling || status == PhoneStatus::inCall;
}

// Steps that may or may not happen are awaited at the top level of a coroutine (GCC 12 mangles
// task locals inside inner blocks): a step that is skipped awaits one of these.
QCoro::Task<void> noStep()
{
    co_return;
}

QCoro::Task<bool> readyValue(bool value)
{
    co_return value;
}

// Notices and attention never hold up a call: their failures are dropped.
void fireAndForget(QCoro::Task<void> task)
{
    unawaited(std::move(task), ignoreTaskError);
}

} // namespace

DesktopCallPresenter::DesktopCallPresenter(ProviderContainer &container,
                                           std::shared_ptr<DesktopWindow> window,
                                           std::shared_ptr<DesktopSystem> system,
                                           std::shared_ptr<DesktopRingtone> ringtone)
    : StateController<DesktopWindowMode>(DesktopWindowMode::normal)
    , m_container(container)
    , m_window(std::move(window))
    , m_system(std::move(system))
    , m_ringtone(std::move(ringtone))
{
    connect(m_window.get(), &DesktopWindow::windowEvent, this, &DesktopCallPresenter::onWindow);
    connect(m_system.get(), &DesktopSystem::noticeEvent, this, &DesktopCallPresenter::onNotice);
    container.listen(this, phoneControllerProvider,
                     [this](const PhoneState &previous, const PhoneState &next) {
                         // Each change starts its own onPhone() without waiting for the one
                         // before, so two of them can interleave at their awaits. Steps that
                         // depend on the current phone status read it again after waiting.
                         auto handling = onPhone(previous, next);
                         unawaited(std::move(handling), ignoreTaskError);
                     });
}

DesktopCallPresenter::~DesktopCallPresenter()
{
    // The ringtone is shared and may live longer than the presenter, so a call still ringing at
    // this point has to be silenced explicitly.
    m_ringtone->stop();
}

PhoneState DesktopCallPresenter::phone() const
{
    return m_container.read(phoneControllerProvider)->state();
}

const AppLocalizations &DesktopCallPresenter::localizations() const
{
    // The language is read at each call, so a change of language shows in the next notice.
    const std::optional<QString> chosen =
        m_container.read(localeControllerProvider)->state().languageCode;
    return lookupAppLocalizations(resolveLanguageOutsideViews(chosen, systemPrimaryLocale()));
}

QCoro::Task<void> DesktopCallPresenter::openMain()
{
    const AliveGuard g = guard();
    const auto window = m_window;
    const DesktopWindowMode was = state();
    setState(DesktopWindowMode::normal);
    // The earlier mode was saved before setState() replaced it; a window that was not compact has
    // nothing to leave.
    auto leaving = was != DesktopWindowMode::normal ? window->leaveCompact() : noStep();
    co_await std::move(leaving);
    if (!g)
        co_return;
    // The user now wants the window open. If the flag stayed set, a later switch to the mini
    // window would make callEnded() hide it.
    m_hiddenBeforeRing = false;
    auto front = window->bringToFront();
    co_await std::move(front);
}

QCoro::Task<void> DesktopCallPresenter::showMini()
{
    const auto window = m_window;
    setState(DesktopWindowMode::mini);
    auto compact = window->enterCompact(miniSize, Qt::AlignBottom | Qt::AlignRight);
    co_await std::move(compact);
}

// Both states are taken by value because the coroutine may resume after the listener's references
// have gone.
QCoro::Task<void> DesktopCallPresenter::onPhone(PhoneState previous, PhoneState next)
{
    const AliveGuard g = guard();
    const bool wasIncoming = previous.status == PhoneStatus::incoming;
    const bool isIncoming = next.status == PhoneStatus::incoming;
    // Only the step into incoming rings. An update with incoming on both sides, such as a caller
    // name arriving late, does not restart the tone or post a second notice.
    QCoro::Task<void> ringing = isIncoming && !wasIncoming ? startRinging(next) : noStep();
    if (!isIncoming && wasIncoming)
        stopRinging();
    co_await std::move(ringing);
    if (!g)
        co_return;

    // Judged by the mode as well as the status: going from answering to inCall while the incoming
    // card is up leads to the mini or the main window. A call answered in the main window leaves
    // that window as it is.
    const bool answeredFromCard = next.status == PhoneStatus::inCall &&
                                  previous.status != PhoneStatus::inCall &&
                                  state() == DesktopWindowMode::incoming;
    const bool mini = m_container.read(desktopPreferencesProvider)->state().miniWindowDuringCall;
    QCoro::Task<void> answered = !answeredFromCard ? noStep() : mini ? showMini() : openMain();
    co_await std::move(answered);
    if (!g)
        co_return;

    // From inCall to a status outside the group, the call has ended; so has a ringing call that
    // was declined. From incoming to answering it goes on.
    QCoro::Task<void> ending =
        !isCallStatus(next.status) && isCallStatus(previous.status) ? callEnded() : noStep();
    co_await std::move(ending);
}

QCoro::Task<void> DesktopCallPresenter::startRinging(PhoneState phone)
{
    const AliveGuard g = guard();
    const auto window = m_window;
    const DesktopPreferences preferences = m_container.read(desktopPreferencesProvider)->state();
    // The tone, the request for attention and the notice all go out before the first wait, so a
    // slow window cannot delay them. The notice id is set by then too, and stopRinging() can find
    // it if the call ends during a wait.
    m_ringtone->start();
    fireAndForget(m_system->requestAttention(true));

    const AppLocalizations &l10n = localizations();
    const std::optional<QString> number =
        phone.remoteNumber ? std::optional<QString>(formatPhoneNumber(*phone.remoteNumber))
                           : std::nullopt;
    // Every ring gets a new id, "call-1", then "call-2", which lets onNotice() tell the current
    // notice from an older one.
    ++m_noticeCounter;
    m_currentNoticeId = QStringLiteral("call-") + QString::number(m_noticeCounter);
    DesktopNotice notice;
    notice.id = *m_currentNoticeId;
    notice.kind = DesktopNoticeKind::call;
    notice.title = l10n.desktopCallNoticeTitle();
    // With both name and number the body is the two joined by a comma; with one of them, that one
    // alone; with neither, the text for an unknown number.
    if (phone.remoteName && number)
        notice.body = *phone.remoteName + QStringLiteral(", ") + *number;
    else
        notice.body = phone.remoteName.value_or(number.value_or(l10n.desktopCallUnknownNumber()));
    notice.answer = l10n.desktopCallAnswer();
    notice.decline = l10n.desktopCallDecline();
    notice.silent = false;
    fireAndForget(m_system->showNotice(notice));

    auto asking = window->isVisible();
    const bool visible = co_await std::move(asking);
    if (!g)
        co_return;
    // A hidden window is not asked about its focus and counts as unfocused.
    auto askingFocus = visible ? window->isFocused() : readyValue(false);
    const bool focused = co_await std::move(askingFocus);
    if (!g)
        co_return;
    // Must be recorded before enterCompact() changes the window, as callEnded() relies on it to
    // decide whether to hide the window again.
    m_hiddenBeforeRing = !visible;
    // A focused window keeps its main content and the mode stays normal, as it does when the user
    // does not want calls over other windows.
    if (focused || !preferences.incomingOverOtherWindows)
        co_return;
    // The call may have been answered or given up while the window was asked.
    if (this->phone().status != PhoneStatus::incoming)
        co_return;
    setState(DesktopWindowMode::incoming);
    auto compact = window->enterCompact(incomingSize, Qt::AlignTop | Qt::AlignRight);
    co_await std::move(compact);
}

void DesktopCallPresenter::stopRinging()
{
    m_ringtone->stop();
    fireAndForget(m_system->requestAttention(false));
    // The id is cleared before the notice is closed, so an event from that notice arriving later
    // no longer matches in onNotice().
    const std::optional<QString> id = std::exchange(m_currentNoticeId, std::nullopt);
    if (id)
        fireAndForget(m_system->closeNotice(*id));
}

void DesktopCallPresenter::onNotice(const DesktopNoticeEvent &event)
{
    // Opening needs no matching id: even the notice of a call long over brings the window forward.
    if (event.action == DesktopNoticeAction::open) {
        fireAndForget(m_window->bringToFront());
        return;
    }
    // An older call's notice can no longer answer or decline anything.
    if (!m_currentNoticeId || event.id != *m_currentNoticeId)
        return;
    PhoneController *controller = m_container.read(phoneControllerProvider);
    // Open has been handled above, so whatever is not a decline is taken as an answer.
    if (event.action == DesktopNoticeAction::decline)
        controller->reject();
    else
        unawaited(controller->answer(), ignoreTaskError);
}

void DesktopCallPresenter::onWindow(DesktopWindowEvent event)
{
    switch (event) {
    // Only a connected call in the full window shrinks on losing focus. The compact modes stay as
    // they are, and a ringing call is left to startRinging().
    case DesktopWindowEvent::blurred:
        if (phone().status == PhoneStatus::inCall && state() == DesktopWindowMode::normal &&
            m_container.read(desktopPreferencesProvider)->state().miniWindowDuringCall)
            unawaited(showMini(), ignoreTaskError);
        return;
    case DesktopWindowEvent::closeRequested:
        unawaited(close(), ignoreTaskError);
        return;
    case DesktopWindowEvent::focused:
        return;
    }
}

QCoro::Task<void> DesktopCallPresenter::close()
{
    const AliveGuard g = guard();
    // A close soon after start must follow the user's stored choice, not the defaults that
    // stand until the store has been read.
    auto restoring = m_container.read(desktopPreferencesProvider)->restored(storedPreferencesWait);
    co_await std::move(restoring);
    if (!g)
        co_return;
    // The window never closes during a call, not even while it only rings.
    if (isCallStatus(phone().status)) {
        auto mini = showMini();
        co_await std::move(mini);
    } else if (m_container.read(desktopPreferencesProvider)->state().keepInBackground) {
        const auto window = m_window;
        auto hiding = window->hide();
        co_await std::move(hiding);
    } else {
        // Quitting ends when the window goes with the run: a reference held here would keep
        // the window, and so this wait, alive for ever.
        auto quitting = m_window->quit();
        co_await std::move(quitting);
    }
}

QCoro::Task<void> DesktopCallPresenter::callEnded()
{
    const AliveGuard g = guard();
    const auto window = m_window;
    // In normal mode the window was not compact, so it stays where the user has it.
    if (state() == DesktopWindowMode::normal)
        co_return;
    setState(DesktopWindowMode::normal);
    auto leaving = window->leaveCompact();
    co_await std::move(leaving);
    if (!g)
        co_return;
    // The compact shape is left first, so what gets hidden is the main window. A window hidden
    // before the ring thus goes from card to main content to hidden; one that was visible stays
    // open.
    auto hiding = m_hiddenBeforeRing ? window->hide() : noStep();
    co_await std::move(hiding);
    if (!g)
        co_return;
    m_hiddenBeforeRing = false;
}

const ControllerProvider<DesktopCallPresenter> desktopCallPresenterProvider(
    [](Ref &ref) {
        return std::make_unique<DesktopCallPresenter>(
            ref.container(), ref.watch(desktopWindowProvider), ref.watch(desktopSystemProvider),
            ref.watch(desktopRingtoneProvider));
    },
    {false, "desktopCallPresenter"});

} // namespace halvestra
