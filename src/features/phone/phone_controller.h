#pragma once

#include "features/phone/call_conference.h"
#include "features/phone/incoming_call_decline.h"
#include "features/phone/phone_engine_events.h"
#include "features/phone/phone_state.h"
#include "platform/call_ui/call_ui_gateway.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvestra {

class AppClock;
class CallHaptics;
class CallUiGateway;
class LockScreenGateway;
class NetworkWatch;
class PhoneEngine;
class PushWakeGateway;
struct AuthState;
struct PhoneCredentials;

// What the controller works with, read once when it is made.
struct PhoneControllerDependencies
{
    std::shared_ptr<PhoneEngine> engine;
    std::shared_ptr<CallUiGateway> callUi;
    std::shared_ptr<PushWakeGateway> wake;
    std::shared_ptr<LockScreenGateway> lockScreen;
    std::shared_ptr<CallHaptics> haptics;
    std::shared_ptr<NetworkWatch> network;
    std::shared_ptr<AppLifecycle> lifecycle;
    std::shared_ptr<AppClock> clock;
    RandomByteSource random;
    IncomingCallDecline declineIncoming;
    // A desktop keeps the phone online while its window is hidden, so calls still ring.
    bool desktop = true;
};

// Owns PhoneState and is the one entry point of telephony: brings the phone online with a
// short-lived SIP account and keeps it there (renewal, reconnects, network and lifecycle
// changes, sign-in changes), places, answers and ends calls, and runs transfers, consultations
// and added persons. Every asynchronous step drops its result once a stop() or the disposal
// moved the generation on.
class PhoneController : public StateController<PhoneState>
{
    Q_OBJECT
public:
    PhoneController(ProviderContainer &container, PhoneControllerDependencies dependencies);
    ~PhoneController() override;

    // Session lifecycle.
    // Brings the phone online; with showing, that error stays visible while it reconnects.
    // Virtual so that view tests can stand in for the phone.
    virtual QCoro::Task<void> start(std::optional<PhoneError> showing = std::nullopt);
    // Takes the phone offline: a fresh state with the given status.
    void stop(PhoneStatus next = PhoneStatus::idle);
    void didChangeAppLifecycleState(AppLifecycleState state);
    // Ends the subscriptions, timers and the engine when the provider lets the controller go.
    void dispose();

    // Calls.
    QCoro::Task<void> call(QString number, std::optional<QString> name = std::nullopt,
                           std::optional<CallConference> conference = std::nullopt);
    QCoro::Task<void> answer();
    void reject();
    void hangUp();
    void toggleHold();
    void toggleMute();
    void toggleSpeaker();
    void sendDtmf(const QString &digits);
    void setCallVideo(bool video);

    // Transfer, consultation, add person and merge.
    void transferNow(const QString &number);
    void beginConsultation(const QString &number, std::optional<QString> label = std::nullopt);
    void completeConsultation();
    void cancelConsultation();
    void addPerson(const QString &number, std::optional<QString> label, QString conferenceLabel);
    QCoro::Task<void> startAdHocConference(QString displayName);
    void clearTransferError();

private:
    // Session lifecycle (phone_controller.cpp).
    void onAuthChanged(const AuthState &previous, const AuthState &next);
    void goOnlineIfWanted();
    void startDetached(std::optional<PhoneError> showing = std::nullopt);
    void later(std::function<void()> step);
    void scheduleExpiry(const PhoneCredentials &credentials);
    void clearTimers();
    QCoro::Task<void> renew();
    // The phone-session request of `request` is over, whatever its outcome: its claim on
    // provisioning goes, unless a newer request has taken it since.
    void endProvisioning(const AliveGuard &request);
    void retryRenewal();
    void expire();
    void report(PhoneError error);
    void fail(PhoneError error, bool retry = false);
    void scheduleReconnect();
    void onRegistered();
    void onDisconnected();
    void onRegistrationFailed();
    void onNetworkChanged();
    void syncPush();
    // A call is set up, rings, is being answered or placed.
    bool callExists() const;
    void setError(std::optional<PhoneError> error);

    // Calls (phone_controller_calls.cpp).
    QCoro::Task<bool> microphoneAllowed();
    QCoro::Task<void> dial(QString number);
    void dropQueuedDial();
    void onCallStarted(const EngineCallStarted &event);
    // Asks the decline and then rings the call or declines it, unless it ended meanwhile.
    QCoro::Task<void> decideIncoming(EngineCallStarted event);
    void ring(const EngineCallStarted &event);
    void terminateBusy(const QString &callId);
    void onCallConfirmed(const EngineCallConfirmed &event);
    void onCallEnded(const EngineCallEnded &event);
    void finishCall(std::optional<PhoneError> error,
                    std::optional<RemoteEndReason> endedRemotely = std::nullopt);
    QCoro::Task<void> endRemotely(QString uiId);
    QCoro::Task<void> answerCall();
    void onCallUiEvent(const CallUiEvent &event);
    void setHeld(bool held, bool fromCallUi);
    void setMuted(bool muted, bool fromCallUi);
    void tellCallUi(QCoro::Task<void> task);
    // Another native call connected or ended (phones only).
    void onCallConnected(const QString &callUiId);
    void onCallEnding(const QString &callUiId);
    // An incoming call whose Replaces names the established main call.
    bool replacesMainCall(const EngineCallStarted &event) const;
    // A call taking the main call's place (placed on the peer's REFER, or coming in with
    // Replaces) becomes the main call: once it is confirmed, or at once when the first call
    // ended before.
    void adoptReplacement();
    void promoteReplacement();

    // Transfer, consultation, add person and merge (phone_controller_transfer.cpp).
    bool secondLegAllowed(const QString &number) const;
    // Shows the second leg dialling `number` for `purpose`; false when none may start.
    bool beginSecondLeg(const QString &number, const std::optional<QString> &label,
                        ConsultationPurpose purpose);
    QCoro::Task<void> dialSecondLeg(bool silent);
    void recoverOriginal(bool failure);
    void resumeOriginal();
    bool adding() const;
    QCoro::Task<void> mergeAdded(QString addedCallId);
    bool mergeStillWanted(const QString &callId) const;
    void onMergeFailed(const QString &mainCallId, const QString &addedCallId);
    void clearTransferFields(std::optional<TransferError> error);
    // The second leg is done with here: hangs up `hangUp` when given and forgets the leg, whose
    // own end then changes nothing.
    void settleSecondLeg(std::optional<QString> hangUp);
    void onSecondLegConfirmed();
    void onSecondLegEnded(const EngineCallEnded &event);

    ProviderContainer &m_container;
    PhoneControllerDependencies m_deps;
    bool m_disposed = false;

    // Session lifecycle.
    // The generation of the phone-session request (start or renewal) in flight.
    std::optional<quint64> m_provisioning;
    bool m_sessionActive = false;
    std::optional<QString> m_sessionUrl;
    std::optional<QString> m_sessionAddress;
    std::optional<QDateTime> m_sessionExpiresAt;
    AppTimer m_renewTimer;
    AppTimer m_expiryTimer;
    AppTimer m_reconnectTimer;
    AppTimer m_networkTimer;
    AppTimer m_errorTimer;
    bool m_foreground = true;

    // Calls.
    std::optional<QString> m_callId;
    bool m_endingLocally = false;
    std::optional<QString> m_uiCallId;
    std::optional<QString> m_queuedNumber;
    AppTimer m_queuedDialTimer;
    bool m_declineNextIncoming = false;
    // The arriving call whose decline is still being decided: not yet ringing, nothing shown.
    std::optional<QString> m_deciding;
    std::optional<QString> m_heldByOtherCall;
    // The controller's own dial of the main call is under way; its start is the main call.
    bool m_awaitingMainCall = false;
    // A call that is to take the main call's place, with its party: one placed on the peer's
    // request (REFER), or one coming in with Replaces naming the main call.
    std::optional<EngineCallStarted> m_replacement;

    // Second leg.
    std::optional<QString> m_secondLegId;
    bool m_awaitingSecondLeg = false;
    bool m_secondLegSettled = false;
    QString m_secondLegNumber;
    std::optional<QString> m_mergingLegId;
    bool m_mergingLegGone = false;
    QString m_conferenceLabel;
};

// The one phone controller of the run.
extern const ControllerProvider<PhoneController> phoneControllerProvider;
// The secure source of ad-hoc room codes; tests give a scripted one.
extern const Provider<RandomByteSource> phoneRandomProvider;

} // namespace halvestra
