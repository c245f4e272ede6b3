/*
 * Turns the phone's state into one status line and smooths over short reconnects. After the phone
 * has been ready, follow() keeps m_holdReady set while it connects again, and phoneBannerLine()
 * goes on giving the ready line until a timer ends that grace. For each phone state follow() has
 * to run before render(), which reads the flag. The second banner wraps a status banner of its own
 * and only decides whether it shows, which it does not while the phone is ready or connecting
 * without an error.
 */
#include "app/shell/phone_status_banner.h"

#include "features/phone/phone_controller.h"
#include "features/phone/phone_messages.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

// An error ends the grace whatever the flag says. Idle is accepted here without asking whether the
// app is in the background; follow() makes that check before it leaves the flag set.
bool phoneGraceHolds(const PhoneState &phone, bool holdReady)
{
    return holdReady && !phone.error &&
           (phone.status == PhoneStatus::connecting || phone.status == PhoneStatus::idle);
}

PhoneBannerLine phoneBannerLine(const PhoneState &phone, bool holdReady, const SignInStatus &signIn,
                                bool mobile, const AppLocalizations &l10n)
{
    const bool grace = phoneGraceHolds(phone, holdReady);
    const bool readyLine = grace || (!phone.error && phone.status == PhoneStatus::ready);
    PhoneBannerLine line;
    if (readyLine) {
        const bool signedIn = signIn.phase == SignInPhase::signedIn;
        line.text = signedIn
                        ? l10n.phoneReadyForCallsNumber(formatPhoneNumber(signIn.primaryNumber))
                        : l10n.phoneReadyForCalls();
        line.tone = PbxStatusTone::ready;
        if (mobile)
            line.detail = l10n.phoneReadyDetail();
    } else if (phone.error) {
        // A present error outranks the status, so it replaces even the line of a running call.
        line.text = phoneErrorMessage(l10n, *phone.error);
        line.tone = PbxStatusTone::broken;
    } else {
        switch (phone.status) {
        case PhoneStatus::connecting:
            line.text = l10n.phoneConnectingToPbx();
            line.tone = PbxStatusTone::pending;
            break;
        case PhoneStatus::idle:
            line.text = l10n.phoneOff();
            line.tone = PbxStatusTone::idle;
            break;
        case PhoneStatus::error:
            // This status without an error value borrows the wording of connecting, but the broken
            // tone keeps it from showing as busy, and Retry is offered below.
            line.text = l10n.phoneConnectingToPbx();
            line.tone = PbxStatusTone::broken;
            break;
        case PhoneStatus::incoming:
        case PhoneStatus::answering:
        case PhoneStatus::calling:
            line.text = callProgressLabel(l10n, phone.status);
            line.tone = PbxStatusTone::pending;
            break;
        case PhoneStatus::inCall:
            line.text = l10n.phoneConnected();
            line.tone = PbxStatusTone::ready;
            break;
        case PhoneStatus::ready:
            break; // handled by the ready line
        }
    }
    // The grace matters here for idle: a phone gone idle in the background still shows as ready,
    // and a ready line carries no Retry.
    if (!grace && (phone.status == PhoneStatus::error || phone.status == PhoneStatus::idle))
        line.actionLabel = l10n.retry();
    line.busy = line.tone == PbxStatusTone::pending;
    return line;
}

PhoneStatusBanner::PhoneStatusBanner(ProviderContainer &container, QWidget *parent,
                                     std::chrono::milliseconds grace)
    : QWidget(parent)
    , m_container(&container)
    , m_grace(grace)
    , m_view(new PbxStatusLine(this))
{
    setObjectName(QStringLiteral("phone-status-banner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    const PhoneState &phone = container.read(phoneControllerProvider)->state();
    // A banner made while the phone is already ready starts with the hold, so a reconnect right
    // afterwards gets its grace; one made while connecting shows that at once.
    m_holdReady = !phone.error && phone.status == PhoneStatus::ready;
    container.watch(this, phoneControllerProvider, [this](const PhoneState &p) {
        follow(p);
        render();
    });
    container.watch(this, signInStatusProvider, [this](const SignInStatus &) { render(); });
    render();
}

PhoneStatusBanner::~PhoneStatusBanner() = default;

bool PhoneStatusBanner::graceTimerRunning() const
{
    return m_graceTimer && m_graceTimer->isActive();
}

void PhoneStatusBanner::setPadding(QMargins padding)
{
    layout()->setContentsMargins(padding);
}

void PhoneStatusBanner::follow(const PhoneState &phone)
{
    auto cancelTimer = [this] {
        delete m_graceTimer;
        m_graceTimer = nullptr;
    };
    if (!phone.error && phone.status == PhoneStatus::ready) {
        cancelTimer();
        m_holdReady = true;
        return;
    }
    const bool background = QGuiApplication::applicationState() != Qt::ApplicationActive;
    if (!phone.error && m_holdReady &&
        (phone.status == PhoneStatus::connecting ||
         (phone.status == PhoneStatus::idle && background))) {
        // Started only once per grace, so repeated connecting states do not extend it: with a
        // grace of 4 s, states at 0 s and 3 s still end it at 4 s. Idle in the background starts
        // no timer but leaves a running one alone.
        if (phone.status == PhoneStatus::connecting && !m_graceTimer) {
            m_graceTimer = new QTimer(this);
            m_graceTimer->setSingleShot(true);
            connect(m_graceTimer, &QTimer::timeout, this, [this] {
                // The timer belongs to this banner, so it fires only while the banner exists.
                m_holdReady = false;
                // deleteLater() because this runs inside the timer's own signal. The cleared
                // pointer lets a later grace create a new timer.
                m_graceTimer->deleteLater();
                m_graceTimer = nullptr;
                render();
            });
            m_graceTimer->start(m_grace);
        }
        return;
    }
    // An error, a call or idle in the foreground ends the hold; connecting after that shows as
    // connecting until the phone has been ready again.
    cancelTimer();
    m_holdReady = false;
}

void PhoneStatusBanner::render()
{
    const PhoneState &phone = m_container->read(phoneControllerProvider)->state();
    const SignInStatus &signIn = m_container->read(signInStatusProvider)->state();
    const bool mobile = m_container->read(platformCapabilitiesProvider).isMobile();
    PhoneBannerLine next =
        phoneBannerLine(phone, m_holdReady, signIn, mobile, AppLocalizations::of(this));
    // The first pass counts as a change, so the view's action is set even when the label is empty.
    const bool actionChanged = next.actionLabel != m_line.actionLabel || !m_rendered;
    m_line = next;
    m_rendered = true;
    m_view->setStatus(next.text, next.tone, next.detail, next.busy);
    // The action button is replaced only when its label changes: a state change caused by its
    // own press must not delete it under its click handler.
    if (actionChanged) {
        if (next.actionLabel.isEmpty()) {
            m_view->setAction({}, {});
        } else {
            m_view->setAction(next.actionLabel, [container = m_container] {
                unawaited(container->read(phoneControllerProvider)->start(), ignoreTaskError);
            });
        }
    }
    setVisible(true);
}

PhoneProblemBanner::PhoneProblemBanner(ProviderContainer &container, QMargins padding,
                                       QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_banner(new PhoneStatusBanner(container, this))
{
    setObjectName(QStringLiteral("phone-problem-banner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_banner);
    m_banner->setPadding(padding);
    container.watch(this, phoneControllerProvider, [this](const PhoneState &p) { sync(p); });
    sync(container.read(phoneControllerProvider)->state());
}

void PhoneProblemBanner::refresh()
{
    // Lets a caller that has hidden or moved the banner bring its visibility back in line without
    // waiting for a new phone state.
    sync(m_container->read(phoneControllerProvider)->state());
}

void PhoneProblemBanner::sync(const PhoneState &phone)
{
    const bool quiet = !phone.error && (phone.status == PhoneStatus::ready ||
                                        phone.status == PhoneStatus::connecting);
    setVisible(!quiet);
}

} // namespace halvestra
