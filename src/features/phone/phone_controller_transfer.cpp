/*
 * Brings further parties to the main call: a direct transfer, a transfer after consulting the
 * target, and adding a person to a conference. The last two share one second leg, prepared by
 * beginSecondLeg, dialled by dialSecondLeg and then driven by the engine events that the main
 * call's handlers pass on. m_secondLegSettled marks a leg whose outcome is already dealt with, so
 * that its end is not handled twice. Transfer callbacks and the merge compare the main call's id
 * with the one they started from, because the call may have ended in between.
 */
#include "features/phone/phone_controller.h"

#include "features/auth/auth_controller.h"
#include "features/phone/call_haptics.h"
#include "features/phone/call_merge_api.h"
#include "features/phone/phone_engine.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"

#include <QPointer>

namespace halvestra {

namespace {

void logTransferError(std::exception_ptr error)
{
    qWarning("transfer step failed: %s", qPrintable(describeError(error)));
}

// A label of blanks only counts as none and gives way to the number; any other label is returned
// untrimmed.
std::optional<QString> labelOr(const std::optional<QString> &label, const QString &number)
{
    if (label && !label->trimmed().isEmpty())
        return label;
    return number;
}

} // namespace

// Depends on a state field that clearTransferFields sets back to transfer, so callers that need
// the answer must ask before clearing.
bool PhoneController::adding() const
{
    return state().consultationPurpose == ConsultationPurpose::conference;
}

// Expects a number already trimmed. m_awaitingSecondLeg covers the time between dialling and the
// start event, when the leg has no id yet but a second one must still be refused.
bool PhoneController::secondLegAllowed(const QString &number) const
{
    return !m_disposed && m_callId && !number.isEmpty() && !m_secondLegId && !m_awaitingSecondLeg;
}

void PhoneController::clearTransferFields(std::optional<TransferError> error)
{
    PhoneState next = state();
    next.transferStatus = TransferStatus::idle;
    next.transferError = error;
    next.transferTarget.reset();
    next.consultationStartedAt.reset();
    next.consultationConnectedAt.reset();
    next.consultationPurpose = ConsultationPurpose::transfer;
    setState(std::move(next));
}

// Closes the books on the second leg and, if given an id, ends it. The parameter is a copy, so
// callers can pass m_secondLegId itself although it is reset here. The flag is set before
// terminate so that an end reported at once is ignored.
void PhoneController::settleSecondLeg(std::optional<QString> hangUp)
{
    m_secondLegSettled = true;
    if (hangUp)
        m_deps.engine->terminate(*hangUp);
    m_secondLegId.reset();
    m_awaitingSecondLeg = false;
    m_secondLegNumber.clear();
}

// Transfers the main call without talking to the target first. Success ends the call on this side;
// failure leaves it running and shows transferFailed.
void PhoneController::transferNow(const QString &number)
{
    const QString target = number.trimmed();
    if (!secondLegAllowed(target))
        return;
    PhoneState next = state();
    next.transferStatus = TransferStatus::completing;
    next.transferError.reset();
    next.transferTarget = target;
    setState(std::move(next));

    const QString callId = *m_callId;
    // The callbacks can run after the controller is destroyed; the QPointer is null then, which is
    // why stillCurrent tests it before any member.
    const QPointer<PhoneController> self = this;
    // Outcomes that arrive after the call ended belong to no call any more.
    const auto stillCurrent = [self, callId] {
        return self && !self->m_disposed && self->m_callId == callId;
    };
    m_deps.engine->transfer(
        callId,
        [self, callId, stillCurrent] {
            if (!stillCurrent())
                return;
            self->m_deps.haptics->play(CallHaptic::changed);
            // Set before terminate, so that the end of a transferred call is not reported as an
            // error.
            self->m_endingLocally = true;
            self->m_deps.engine->terminate(callId);
        },
        [self, stillCurrent] {
            if (!stillCurrent())
                return;
            PhoneState failed = self->state();
            failed.transferStatus = TransferStatus::idle;
            failed.transferError = TransferError::transferFailed;
            failed.transferTarget.reset();
            failed.consultationStartedAt.reset();
            failed.consultationConnectedAt.reset();
            self->setState(std::move(failed));
        },
        target);
}

// Prepares state and number but dials nothing, because a consultation has to hold the main call
// first. On false nothing has been changed.
bool PhoneController::beginSecondLeg(const QString &number, const std::optional<QString> &label,
                                     ConsultationPurpose purpose)
{
    const QString target = number.trimmed();
    if (!secondLegAllowed(target))
        return false;
    PhoneState next = state();
    next.transferStatus = TransferStatus::dialing;
    next.transferError.reset();
    next.transferTarget = labelOr(label, target);
    next.consultationPurpose = purpose;
    // Only a consultation shows how long it has lasted.
    if (purpose == ConsultationPurpose::transfer) {
        next.consultationStartedAt = m_deps.clock->now();
        next.consultationConnectedAt.reset();
    }
    setState(std::move(next));
    m_secondLegNumber = target;
    // May still be set from an earlier leg; left so, it would make recoverOriginal ignore this
    // leg's failure.
    m_secondLegSettled = false;
    return true;
}

// Holds the main call, then dials the target from the hold's callback. A call already held needs
// no callback and is dialled from at once.
void PhoneController::beginConsultation(const QString &number, std::optional<QString> label)
{
    if (!beginSecondLeg(number, label, ConsultationPurpose::transfer))
        return;
    if (state().isHeld) {
        unawaited(dialSecondLeg(false), logTransferError);
        return;
    }
    const QString callId = *m_callId;
    const QPointer<PhoneController> self = this;
    const bool holding = m_deps.engine->hold(callId, [self, callId] {
        if (!self || self->m_disposed || self->m_callId != callId)
            return;
        // Recorded before the cancel test below, since the call is on hold even if the
        // consultation has been given up.
        PhoneState held = self->state();
        held.isHeld = true;
        self->setState(std::move(held));
        // A consultation cancelled while the hold was under way dials nobody.
        if (self->state().transferStatus != TransferStatus::dialing || self->adding() ||
            self->m_secondLegNumber.isEmpty() || self->m_secondLegId || self->m_awaitingSecondLeg) {
            return;
        }
        unawaited(self->dialSecondLeg(false), logTransferError);
    });
    if (holding)
        return;
    // The hold was refused, so no leg was dialled and only the prepared state and number need
    // undoing.
    clearTransferFields(TransferError::holdFailed);
    m_secondLegNumber.clear();
}

// When the engine takes the number, the leg's id arrives later through onCallStarted. When it does
// not, no leg exists and the main call is restored with an error.
QCoro::Task<void> PhoneController::dialSecondLeg(bool silent)
{
    const AliveGuard g = guard();
    m_awaitingSecondLeg = true;
    DialOptions options;
    options.silent = silent;
    QCoro::Task<bool> dialing = m_deps.engine->dial(m_secondLegNumber, options);
    const bool handed = co_await std::move(dialing);
    if (!g || handed)
        co_return;
    m_awaitingSecondLeg = false;
    recoverOriginal(true);
}

// A confirmed leg is merged when adding a person, and otherwise starts the consultation. The
// user's mute is carried over to the consulted party, because the new leg does not know of it.
void PhoneController::onSecondLegConfirmed()
{
    if (adding()) {
        unawaited(mergeAdded(*m_secondLegId), logTransferError);
        return;
    }
    if (state().isMuted)
        m_deps.engine->setMuted(*m_secondLegId, true);
    PhoneState next = state();
    next.transferStatus = TransferStatus::consulting;
    next.consultationConnectedAt = m_deps.clock->now();
    setState(std::move(next));
}

void PhoneController::onSecondLegEnded(const EngineCallEnded &event)
{
    // While the merge request is out, the leg's end is only noted here; mergeAdded or
    // onMergeFailed then knows there is nothing left to terminate.
    if (m_mergingLegId == event.callId) {
        m_mergingLegGone = true;
        return;
    }
    // A consulted party who hangs up normally is no failure; an added person who leaves
    // before the merge is.
    const bool failure = event.reason != CallEndReason::normal || adding();
    m_secondLegId.reset();
    recoverOriginal(failure);
}

// Returns to the main call after the second leg fails or ends. If the leg was settled already,
// this only uses up the flag.
void PhoneController::recoverOriginal(bool failure)
{
    if (m_secondLegSettled) {
        m_secondLegSettled = false;
        return;
    }
    // Empty when the leg ended by itself, so nothing is terminated; after a failed transfer it
    // still names the consulted party's leg, which is ended here.
    settleSecondLeg(m_secondLegId);
    // Adding a person does not hold the main call, so there is nothing to resume in that case.
    const bool conference = adding();
    if (!conference)
        resumeOriginal();
    std::optional<TransferError> error;
    if (failure)
        error = conference ? TransferError::addFailed : TransferError::transferFailed;
    clearTransferFields(error);
}

// Asks the engine rather than the published state whether this side holds the call. If the engine
// refuses to resume, the state goes on showing it as held.
void PhoneController::resumeOriginal()
{
    if (!m_callId || !m_deps.engine->isLocallyHeld(*m_callId))
        return;
    if (!m_deps.engine->unhold(*m_callId))
        return;
    PhoneState next = state();
    next.isHeld = false;
    setState(std::move(next));
}

// Connects the main party with the consulted one: the transfer names the second leg as the call to
// be replaced. Success ends both calls here; failure drops the consultation and resumes the main
// call.
void PhoneController::completeConsultation()
{
    if (!m_callId || !m_secondLegId || m_secondLegNumber.isEmpty())
        return;
    PhoneState next = state();
    next.transferStatus = TransferStatus::completing;
    setState(std::move(next));

    const QString mainId = *m_callId;
    const QString legId = *m_secondLegId;
    const QPointer<PhoneController> self = this;
    const auto stillCurrent = [self, mainId] {
        return self && !self->m_disposed && self->m_callId == mainId;
    };
    TransferOptions options;
    options.replacesCallId = legId;
    m_deps.engine->transfer(
        mainId,
        [self, mainId, legId, stillCurrent] {
            if (!stillCurrent())
                return;
            self->m_endingLocally = true;
            // No id is passed because the leg is terminated just below. With m_secondLegId reset,
            // its end event matches nothing and cannot trigger a recovery.
            self->settleSecondLeg(std::nullopt);
            self->m_deps.engine->terminate(legId);
            self->m_deps.engine->terminate(mainId);
        },
        [self, stillCurrent] {
            if (stillCurrent())
                self->recoverOriginal(true);
        },
        m_secondLegNumber, options);
}

void PhoneController::cancelConsultation()
{
    if (adding() && state().transferStatus == TransferStatus::completing)
        return; // the merge request is out: its answer decides
    // Also clears the number, which keeps a hold callback still on its way from dialling.
    settleSecondLeg(m_secondLegId);
    if (!adding())
        resumeOriginal();
    clearTransferFields(std::nullopt);
}

void PhoneController::addPerson(const QString &number, std::optional<QString> label,
                                QString conferenceLabel)
{
    if (!beginSecondLeg(number, label, ConsultationPurpose::conference))
        return;
    // Kept until the merge succeeds, when mergeAdded shows it as the name of the room.
    m_conferenceLabel = std::move(conferenceLabel);
    // The added leg is silent; the user keeps talking on the main call, which is not held.
    unawaited(dialSecondLeg(true), logTransferError);
}

bool PhoneController::mergeStillWanted(const QString &callId) const
{
    return m_callId == callId && !m_endingLocally;
}

// Asks the server to join the main call and the added leg, then drops the leg. It goes ahead only
// for the current leg while the status is dialing, so a repeated confirmation starts no second
// merge.
QCoro::Task<void> PhoneController::mergeAdded(QString addedCallId)
{
    if (!m_callId || m_secondLegId != addedCallId ||
        state().transferStatus != TransferStatus::dialing) {
        co_return;
    }
    m_mergingLegGone = false;
    PhoneState completing = state();
    completing.transferStatus = TransferStatus::completing;
    completing.transferError.reset();
    setState(std::move(completing));

    const QString mainCallId = *m_callId;
    const std::shared_ptr<ApiClient> client = m_container.read(authenticatedClientProvider);
    // The merge request names both calls by their SIP call ids, so without either of them, or
    // without a signed-in client, it fails before anything is sent.
    const std::optional<QString> heldSipCallId = m_deps.engine->sipCallId(mainCallId);
    const std::optional<QString> addedSipCallId = m_deps.engine->sipCallId(addedCallId);
    if (!client || !heldSipCallId || !addedSipCallId) {
        onMergeFailed(mainCallId, addedCallId);
        co_return;
    }
    // Set before the request goes out, so that a leg ending meanwhile is taken as part of the
    // merge and not as a person who left.
    m_mergingLegId = addedCallId;
    const QPointer<PhoneController> self = this;
    const CallMergeApi api(client);
    QCoro::Task<CallMergeResult> merging = api.merge(*heldSipCallId, *addedSipCallId);
    std::optional<CallMergeResult> result;
    // A refusal by the API becomes an error in the state; any other exception is rethrown below,
    // to be logged by the handler passed to unawaited.
    bool refused = false;
    std::exception_ptr otherFailure;
    try {
        result = co_await std::move(merging);
    } catch (const ApiException &) {
        refused = true;
    } catch (...) {
        otherFailure = std::current_exception();
    }
    const bool alive = self && !self->m_disposed;
    if (refused) {
        if (alive) {
            // The merging id is reset only afterwards, so an end event raised while onMergeFailed
            // terminates the leg is still just noted.
            onMergeFailed(mainCallId, addedCallId);
            if (m_mergingLegId == addedCallId)
                m_mergingLegId.reset();
        }
        co_return;
    }
    if (otherFailure) {
        if (alive && m_mergingLegId == addedCallId)
            m_mergingLegId.reset();
        std::rethrow_exception(otherFailure);
    }
    if (!alive)
        co_return;
    if (m_mergingLegId == addedCallId)
        m_mergingLegId.reset();
    if (!mergeStillWanted(mainCallId))
        co_return; // the call ended, or this side began ending it, while the PBX merged
    // The PBX has bridged the added party into the room; its leg here is no longer needed.
    const bool legGone = std::exchange(m_mergingLegGone, false);
    settleSecondLeg(legGone ? std::nullopt : std::optional<QString>(addedCallId));
    m_deps.haptics->play(CallHaptic::changed);
    // Only with a code does the main call turn into a room with its own number; without one the
    // remote party shown stays the same.
    if (result->adHocCode) {
        const QString number = adHocConferenceNumber(*result->adHocCode);
        CallConference room;
        room.number = number;
        room.pinRequired = false;
        PhoneState merged = state();
        merged.remoteName = m_conferenceLabel;
        merged.remoteNumber = number;
        merged.conference = room;
        setState(std::move(merged));
    }
    clearTransferFields(std::nullopt);
}

// Ends the added leg if it is still up and keeps the main call going with conferenceFailed. If the
// main call has ended or is being ended, the state is left to that ending.
void PhoneController::onMergeFailed(const QString &mainCallId, const QString &addedCallId)
{
    const bool legGone = std::exchange(m_mergingLegGone, false);
    if (!mergeStillWanted(mainCallId))
        return;
    if (!legGone && m_secondLegId == addedCallId) {
        m_secondLegSettled = true;
        m_deps.engine->terminate(addedCallId);
    }
    m_secondLegId.reset();
    m_secondLegNumber.clear();
    clearTransferFields(TransferError::conferenceFailed);
}

// Dials a freshly made room number like any other call, so the microphone question, queueing and
// errors of call() apply here too.
QCoro::Task<void> PhoneController::startAdHocConference(QString displayName)
{
    const QString number = adHocConferenceNumber(newAdHocConferenceCode(m_deps.random));
    CallConference room;
    room.number = number;
    room.pinRequired = false;
    std::optional<QString> name = std::move(displayName);
    std::optional<CallConference> conference = room;
    QCoro::Task<void> calling = call(number, name, conference);
    co_await std::move(calling);
}

void PhoneController::clearTransferError()
{
    if (!state().transferError)
        return;
    PhoneState next = state();
    next.transferError.reset();
    setState(std::move(next));
}

} // namespace halvestra
