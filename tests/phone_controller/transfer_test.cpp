// Blind and attended transfers, added persons and the merge: every row of the transfer
// status machine, with the merge request on the fake PBX.

#include "phone_controller_fixture.h"

#include <QJsonObject>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString mergePath = QStringLiteral("/api/v1/mobile/calls/merge");

} // namespace

// Each test starts online with the call "main" up. A blind transfer goes straight to
// engine->transfers, while a consultation or an added person dials a second leg, which the tests
// name "leg". The scripted engine records what the controller asks for, and the test plays the
// other side by reporting holds, starts, answers and ends, so the state can be checked between
// steps.
class TransferTest : public PhoneControllerTest
{
protected:
    void SetUp() override
    {
        // The main call is dial number one in every test built on this class, which is why later
        // waits look for a second entry in engine->dials.
        PhoneControllerTest::SetUp();
        goOnline();
        placeCall(QStringLiteral("main"));
    }
    // The second leg the controller dialled starts (and answers when asked).
    void legStarts(bool answer)
    {
        // The dial can come a little after the step that caused it, so it is waited for. A failed
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return engine->dials.size() == 2; }));
        // The started call repeats the number just dialled, and "sip-leg" is the wire Call-ID that
        // the merge request must carry later.
        engine->sendCallStarted(
            {QStringLiteral("leg"), false, std::nullopt, engine->dials.last().number},
            QStringLiteral("sip-leg"));
        if (answer)
            engine->sendCallConfirmed(QStringLiteral("leg"));
    }
    void consult()
    {
        // The order matters: the controller dials the second leg only after the hold on "main"
        // completes, so legStarts would time out without completeHold.
        phone()->beginConsultation(QStringLiteral("301"), QStringLiteral("Dorota"));
        engine->completeHold(QStringLiteral("main"));
        legStarts(true);
        ASSERT_EQ(state().transferStatus, TransferStatus::consulting);
    }
    QStringList terminated() const
    {
        // Ids stay in the order in which the controller ended the calls, so a comparison also
        // proves that the leg went before the main call.
        QStringList ids;
        for (const auto &t : engine->terminations)
            ids.append(t.callId);
        return ids;
    }
    bool transferFieldsClear(std::optional<TransferError> error)
    {
        const PhoneState &s = state();
        // Everything a transfer sets must be back at its resting value, and only the error may
        // differ. The purpose counts too: it rests at transfer, so an added person that left it at
        // conference would fail here.
        return s.transferStatus == TransferStatus::idle && s.transferError == error &&
               !s.transferTarget && !s.consultationStartedAt && !s.consultationConnectedAt &&
               s.consultationPurpose == ConsultationPurpose::transfer;
    }
};

TEST_F(TransferTest, BlindTransferAcceptedEndsTheCall)
{
    // The spaces around the number are deliberate: both the state and the engine must see the
    // trimmed "301".
    phone()->transferNow(QStringLiteral(" 301 "));
    EXPECT_EQ(state().transferStatus, TransferStatus::completing);
    EXPECT_EQ(state().transferTarget, QStringLiteral("301"));
    ASSERT_EQ(engine->transfers.size(), 1);
    EXPECT_EQ(engine->transfers.first().target, QStringLiteral("301"));
    // With no call to replace, this is a blind transfer; the attended one names the consulted leg
    // here.
    EXPECT_FALSE(engine->transfers.first().replacesCallId);

    // Acceptance makes the controller hang up "main" itself, but the state is cleared only when
    // the engine reports the end of that call.
    engine->transfers.first().onAccepted();
    EXPECT_EQ(haptics->played.last(), CallHaptic::changed);
    EXPECT_EQ(terminated(), QStringList{QStringLiteral("main")});
    engine->sendCallEnded(QStringLiteral("main"), CallEndReason::normal);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
}

TEST_F(TransferTest, BlindTransferRefusedKeepsTheCall)
{
    phone()->transferNow(QStringLiteral("301"));
    engine->transfers.first().onFailed();
    // A refusal brings the status back to idle and leaves the error standing beside the running
    // call until clearTransferError removes it.
    EXPECT_TRUE(transferFieldsClear(TransferError::transferFailed));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_TRUE(engine->terminations.isEmpty());
    phone()->clearTransferError();
    EXPECT_FALSE(state().transferError);
}

TEST_F(TransferTest, SecondLegOperationsNeedANumberAndNoOtherLeg)
{
    // Blank input counts as no number after trimming, so nothing is held, transferred or dialled;
    // the single dial is the main call.
    phone()->transferNow(QStringLiteral("  "));
    phone()->beginConsultation(QStringLiteral(""));
    phone()->addPerson(QStringLiteral(" "), std::nullopt, QStringLiteral("Conference"));
    EXPECT_TRUE(engine->transfers.isEmpty());
    EXPECT_TRUE(engine->holds.isEmpty());
    EXPECT_EQ(engine->dials.size(), 1);

    consult();
    // Comparing the whole state with this snapshot shows that the refused operations touch no
    // field at all, not even the error.
    const PhoneState consulting = state();
    phone()->transferNow(QStringLiteral("302"));
    phone()->beginConsultation(QStringLiteral("302"));
    phone()->addPerson(QStringLiteral("302"), std::nullopt, QStringLiteral("Conference"));
    EXPECT_EQ(state(), consulting);
    EXPECT_EQ(engine->dials.size(), 2);
    EXPECT_TRUE(engine->transfers.isEmpty());
}

TEST_F(TransferTest, ConsultationHoldsDialsAndConnects)
{
    phone()->beginConsultation(QStringLiteral("301"), QStringLiteral("Dorota"));
    EXPECT_EQ(state().transferStatus, TransferStatus::dialing);
    // The target shows the name when one is given; without a name it shows the number, as the test
    // for a held call checks.
    EXPECT_EQ(state().transferTarget, QStringLiteral("Dorota"));
    // The start time is taken when the consultation is asked for, before the hold has completed.
    EXPECT_EQ(state().consultationStartedAt, clock->now());
    EXPECT_EQ(engine->holds, QStringList{QStringLiteral("main")});
    EXPECT_EQ(engine->dials.size(), 1); // dialled only once the hold completed
    engine->completeHold(QStringLiteral("main"));
    EXPECT_TRUE(state().isHeld);
    // Moving the clock between request and answer makes the two times differ by three seconds, so
    // a connected time copied from the start time would be caught.
    advance(3s);
    legStarts(true);
    EXPECT_EQ(state().transferStatus, TransferStatus::consulting);
    EXPECT_EQ(state().consultationConnectedAt, clock->now());

    // Keys go to the consulted party while consulting.
    phone()->sendDtmf(QStringLiteral("12"));
    EXPECT_EQ(engine->dtmf.last(), std::make_pair(QStringLiteral("leg"), QStringLiteral("12")));
    // Muting mutes both legs.
    phone()->toggleMute();
    EXPECT_TRUE(engine->muted.value(QStringLiteral("main")));
    EXPECT_TRUE(engine->muted.value(QStringLiteral("leg")));
}

TEST_F(TransferTest, ConsultingAHeldCallDialsAtOnce)
{
    phone()->toggleHold();
    engine->completeHold(QStringLiteral("main"));
    // The toggle has already put an entry in the list, so the count is taken here to show that the
    // consultation adds no second hold.
    const int holds = int(engine->holds.size());
    phone()->beginConsultation(QStringLiteral("301"));
    EXPECT_EQ(engine->holds.size(), holds);
    EXPECT_TRUE(waitUntil([&] { return engine->dials.size() == 2; }));
    EXPECT_EQ(state().transferTarget, QStringLiteral("301"));
}

TEST_F(TransferTest, ARefusedHoldStopsTheConsultation)
{
    engine->holdResult = false;
    phone()->beginConsultation(QStringLiteral("301"));
    EXPECT_TRUE(transferFieldsClear(TransferError::holdFailed));
    // Settling gives a wrongly started dial time to show up before the count is checked.
    settle();
    EXPECT_EQ(engine->dials.size(), 1);
}

TEST_F(TransferTest, TheConsultationLegFailingOrEnding)
{
    // Each row ends the second leg another way. A dial that is refused or a busy answer is an
    // error, but a normal hang-up after the conversation began is simply the end of the
    // consultation and leaves no error.
    const struct
    {
        const char *name;
        // False means the engine turns the dial down, so no leg ever starts and the row's leg
        // function is not run.
        bool handed;
        std::function<void(ScriptedPhoneEngine &)> leg;
        std::optional<TransferError> error;
    } cases[] = {
        {"dial not handed over", false, [](ScriptedPhoneEngine &) {},
         TransferError::transferFailed},
        {"busy", true,
         [](ScriptedPhoneEngine &e) {
             e.sendCallEnded(QStringLiteral("leg"), CallEndReason::busy);
         },
         TransferError::transferFailed},
        {"normal hang-up", true,
         [](ScriptedPhoneEngine &e) {
             e.sendCallConfirmed(QStringLiteral("leg"));
             e.sendCallEnded(QStringLiteral("leg"), CallEndReason::normal);
         },
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row needs a fresh app: the dial count must start from one and the list of unholds
        // must hold this row's entry alone.
        makeApp(AppOs::macos);
        goOnline();
        placeCall(QStringLiteral("main"));
        // This is set after placeCall, because the main call has to be dialled successfully first.
        engine->dialResult = c.handed;
        phone()->beginConsultation(QStringLiteral("301"));
        engine->completeHold(QStringLiteral("main"));
        if (c.handed) {
            legStarts(false);
            c.leg(*engine);
        }
        // A refused dial is noticed only after the hold completes and the dial is tried, so the
        // return to idle is waited for.
        ASSERT_TRUE(waitUntil([&] { return state().transferStatus == TransferStatus::idle; }));
        EXPECT_TRUE(transferFieldsClear(c.error));
        // The first call is taken off hold and goes on.
        EXPECT_EQ(engine->unholds, QStringList{QStringLiteral("main")});
        EXPECT_FALSE(state().isHeld);
        EXPECT_EQ(status(), PhoneStatus::inCall);
    }
}

TEST_F(TransferTest, CompletingAConsultationReplacesTheConsultedCall)
{
    consult();
    phone()->completeConsultation();
    EXPECT_EQ(state().transferStatus, TransferStatus::completing);
    ASSERT_EQ(engine->transfers.size(), 1);
    EXPECT_EQ(engine->transfers.first().callId, QStringLiteral("main"));
    EXPECT_EQ(engine->transfers.first().target, QStringLiteral("301"));
    // Naming the leg to replace makes this an attended transfer: "main" is sent to 301 in place of
    // the call already talking there.
    EXPECT_EQ(engine->transfers.first().replacesCallId, QStringLiteral("leg"));

    engine->transfers.first().onAccepted();
    // Both calls are ended on acceptance, the consulted leg first. The state then follows "main"
    // alone, so the phone stays in the call until that one ends.
    EXPECT_EQ(terminated(), (QStringList{QStringLiteral("leg"), QStringLiteral("main")}));
    engine->sendCallEnded(QStringLiteral("leg"), CallEndReason::normal);
    EXPECT_EQ(status(), PhoneStatus::inCall); // the leg's end changes nothing
    engine->sendCallEnded(QStringLiteral("main"), CallEndReason::normal);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
}

TEST_F(TransferTest, ARefusedAttendedTransferGivesTheFirstCallBack)
{
    consult();
    phone()->completeConsultation();
    engine->transfers.first().onFailed();
    EXPECT_TRUE(transferFieldsClear(TransferError::transferFailed));
    // A refusal hangs up the consulted leg and takes "main" off hold, so the user is back with the
    // first party.
    EXPECT_EQ(terminated(), QStringList{QStringLiteral("leg")});
    EXPECT_FALSE(state().isHeld);
    // The end of the leg arrives after the recovery is done; it must neither wipe the error nor
    // end the main call.
    engine->sendCallEnded(QStringLiteral("leg"), CallEndReason::normal);
    EXPECT_TRUE(transferFieldsClear(TransferError::transferFailed));
    EXPECT_EQ(status(), PhoneStatus::inCall);
}

TEST_F(TransferTest, CancellingAConsultation)
{
    const struct
    {
        const char *name;
        bool answered;
    } cases[] = {{"while dialling", false}, {"while consulting", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeApp(AppOs::macos);
        goOnline();
        placeCall(QStringLiteral("main"));
        phone()->beginConsultation(QStringLiteral("301"));
        engine->completeHold(QStringLiteral("main"));
        // The unanswered row cancels while the leg is still dialling, the answered one in the
        // middle of the talk; both must recover in the same way.
        legStarts(c.answered);
        phone()->cancelConsultation();
        EXPECT_TRUE(transferFieldsClear(std::nullopt));
        EXPECT_EQ(terminated(), QStringList{QStringLiteral("leg")});
        EXPECT_FALSE(state().isHeld);
        // Its own end causes no second recovery and no error.
        engine->sendCallEnded(QStringLiteral("leg"), CallEndReason::failed);
        EXPECT_TRUE(transferFieldsClear(std::nullopt));
        // One unhold in all: the cancel made it, and the late end of the leg, though reported as
        // failed, adds none.
        EXPECT_EQ(engine->unholds.size(), 1);
    }
}

TEST_F(TransferTest, ACancelWhileTheHoldIsUnderWayDialsNobody)
{
    phone()->beginConsultation(QStringLiteral("301"));
    // No leg exists yet, so there is nothing to hang up. The cancel must be remembered, because
    // the hold completes afterwards and would otherwise lead to the dial.
    phone()->cancelConsultation();
    engine->completeHold(QStringLiteral("main"));
    settle();
    EXPECT_EQ(engine->dials.size(), 1);
    EXPECT_TRUE(transferFieldsClear(std::nullopt));
}

TEST_F(TransferTest, AnAddedPersonIsMergedIntoARoom)
{
    // The last argument is the title of the room, which replaces the remote name once the merge
    // succeeds.
    phone()->addPerson(QStringLiteral("301"), QStringLiteral("Dorota"),
                       QStringLiteral("Conference"));
    EXPECT_EQ(state().transferStatus, TransferStatus::dialing);
    EXPECT_EQ(state().consultationPurpose, ConsultationPurpose::conference);
    // The consultation times belong to a transfer; adding a person leaves the start time empty.
    EXPECT_FALSE(state().consultationStartedAt);
    EXPECT_TRUE(engine->holds.isEmpty()); // the user keeps talking
    // No completeHold is needed here, since this dial does not wait for a hold.
    legStarts(false);
    EXPECT_TRUE(engine->dials.last().silent);
    // Keys and mute stay with the main call while the person is being added.
    phone()->sendDtmf(QStringLiteral("7"));
    EXPECT_EQ(engine->dtmf.last().first, QStringLiteral("main"));
    phone()->toggleMute();
    EXPECT_FALSE(engine->muted.contains(QStringLiteral("leg")));

    // The answer alone starts the merge; the user does not confirm it, and the status goes
    // straight from dialing to completing.
    engine->sendCallConfirmed(QStringLiteral("leg"));
    EXPECT_EQ(state().transferStatus, TransferStatus::completing);
    ASSERT_TRUE(waitUntil([&] { return state().transferStatus == TransferStatus::idle; }));
    // The server is given the wire Call-IDs, not the engine's own ids "main" and "leg".
    const QJsonObject body = app->pbx.server().requestsTo(mergePath).last().json().toObject();
    EXPECT_EQ(body.value(QStringLiteral("heldCallId")).toString(), QStringLiteral("sip-main"));
    EXPECT_EQ(body.value(QStringLiteral("addedCallId")).toString(), QStringLiteral("sip-leg"));

    EXPECT_EQ(state().remoteName, QStringLiteral("Conference"));
    // The number is built from the room code in the merge answer with *88 in front: 123456 gives
    // *88123456.
    EXPECT_EQ(state().remoteNumber, QStringLiteral("*88123456"));
    ASSERT_TRUE(state().conference);
    EXPECT_EQ(state().conference->number, QStringLiteral("*88123456"));
    EXPECT_TRUE(transferFieldsClear(std::nullopt));
    EXPECT_EQ(terminated(), QStringList{QStringLiteral("leg")}); // bridged: the leg goes
    EXPECT_EQ(haptics->played.last(), CallHaptic::changed);
    // This end was caused by the controller, so it must not be taken for the person leaving early,
    // which would set addFailed.
    engine->sendCallEnded(QStringLiteral("leg"), CallEndReason::normal);
    EXPECT_TRUE(transferFieldsClear(std::nullopt));
}

TEST_F(TransferTest, AMergeWithoutARoomCodeKeepsTheParty)
{
    // The merge still succeeds, but with no code there is no room to show, so the state keeps 201
    // and gets no conference.
    routes->mergeCode = QJsonValue::Null;
    phone()->addPerson(QStringLiteral("301"), std::nullopt, QStringLiteral("Conference"));
    legStarts(true);
    ASSERT_TRUE(waitUntil([&] { return state().transferStatus == TransferStatus::idle; }));
    EXPECT_EQ(state().remoteNumber, QStringLiteral("201"));
    EXPECT_FALSE(state().conference);
    EXPECT_TRUE(transferFieldsClear(std::nullopt));
}

TEST_F(TransferTest, AFailedMergeHangsUpTheAddedLeg)
{
    const struct
    {
        const char *name;
        std::function<void(TransferTest &)> setUp;
    } cases[] = {
        {"refused",
         [](TransferTest &t) {
             t.routes->mergeAnswer =
                 HttpResponse::error(409, QStringLiteral("MERGE_FAILED"), QStringLiteral("x"));
         }},
        {"no wire Call-ID", [](TransferTest &) {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeApp(AppOs::macos);
        goOnline();
        placeCall(QStringLiteral("main"));
        // The row's change comes after makeApp and before addPerson, so that it applies to this
        // row's app and is in place when the merge is sent.
        c.setUp(*this);
        phone()->addPerson(QStringLiteral("301"), std::nullopt, QStringLiteral("Conference"));
        // legStarts is not used, because it always gives the leg a Call-ID and one row needs a leg
        // without it.
        ASSERT_TRUE(waitUntil([&] { return engine->dials.size() == 2; }));
        const bool withCallId = std::string(c.name) != "no wire Call-ID";
        engine->sendCallStarted({QStringLiteral("leg"), false, std::nullopt, QStringLiteral("301")},
                                withCallId ? QStringLiteral("sip-leg") : QString());
        engine->sendCallConfirmed(QStringLiteral("leg"));
        ASSERT_TRUE(waitUntil([&] { return state().transferStatus == TransferStatus::idle; }));
        // Either way only the added leg is ended; the main call goes on with its old party and
        // shows conferenceFailed.
        EXPECT_TRUE(transferFieldsClear(TransferError::conferenceFailed));
        EXPECT_EQ(terminated(), QStringList{QStringLiteral("leg")});
        EXPECT_EQ(status(), PhoneStatus::inCall);
        EXPECT_EQ(state().remoteNumber, QStringLiteral("201"));
    }
}

TEST_F(TransferTest, AnAddedPersonWhoLeavesBeforeAnswering)
{
    phone()->addPerson(QStringLiteral("301"), std::nullopt, QStringLiteral("Conference"));
    legStarts(false);
    // Even a normal end counts as addFailed here, because the person never answered. Nothing is
    // taken off hold, since the main call was never held.
    engine->sendCallEnded(QStringLiteral("leg"), CallEndReason::normal);
    EXPECT_TRUE(transferFieldsClear(TransferError::addFailed));
    EXPECT_TRUE(engine->unholds.isEmpty());

    engine->dialResult = false;
    phone()->addPerson(QStringLiteral("302"), std::nullopt, QStringLiteral("Conference"));
    ASSERT_TRUE(waitUntil([&] { return state().transferError == TransferError::addFailed; }));
    EXPECT_TRUE(transferFieldsClear(TransferError::addFailed));
}

TEST_F(TransferTest, WhileTheMergeIsOut)
{
    // The server keeps the request open, which freezes the controller in completing until
    // releaseHeld sends the answer.
    routes->mergeAnswer = HttpResponse::ofMode(HttpResponse::Mode::hold);
    phone()->addPerson(QStringLiteral("301"), std::nullopt, QStringLiteral("Conference"));
    legStarts(true);
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 1; }));
    // Cancelling does nothing: the answer decides.
    phone()->cancelConsultation();
    EXPECT_EQ(state().transferStatus, TransferStatus::completing);
    // The added person hangs up meanwhile: the merge still applies, the leg is not ended twice.
    engine->sendCallEnded(QStringLiteral("leg"), CallEndReason::normal);
    EXPECT_EQ(state().transferStatus, TransferStatus::completing);
    app->pbx.server().releaseHeld(
        HttpResponse::json(QJsonObject{{QStringLiteral("adHocCode"), QStringLiteral("654321")}}));
    ASSERT_TRUE(waitUntil([&] { return state().transferStatus == TransferStatus::idle; }));
    // The code 654321 from the released answer becomes *88654321.
    EXPECT_EQ(state().remoteNumber, QStringLiteral("*88654321"));
    EXPECT_TRUE(engine->terminations.isEmpty());
}

TEST_F(TransferTest, AMergeAnswerAfterTheCallEndedIsDropped)
{
    routes->mergeAnswer = HttpResponse::ofMode(HttpResponse::Mode::hold);
    phone()->addPerson(QStringLiteral("301"), std::nullopt, QStringLiteral("Conference"));
    legStarts(true);
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 1; }));
    phone()->hangUp(); // ends the leg first, then the main call
    EXPECT_EQ(terminated(), (QStringList{QStringLiteral("leg"), QStringLiteral("main")}));
    engine->sendCallEnded(QStringLiteral("main"), CallEndReason::normal);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
    app->pbx.server().releaseHeld(
        HttpResponse::json(QJsonObject{{QStringLiteral("adHocCode"), QStringLiteral("654321")}}));
    // A dropped answer leaves nothing to wait for, so the event loop gets two turns before the
    // state is checked again.
    settle();
    settle();
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
}

TEST_F(TransferTest, TheMainCallEndingEndsTheSecondLeg)
{
    consult();
    engine->sendCallEnded(QStringLiteral("main"), CallEndReason::normal);
    // The state is cleared as soon as "main" ends, without waiting for the consulted leg, whose
    // own end then changes nothing.
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
    EXPECT_EQ(terminated(), QStringList{QStringLiteral("leg")});
    engine->sendCallEnded(QStringLiteral("leg"), CallEndReason::normal);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
}

// The plain fixture is used because a room can be started only when no call exists; the room is
// therefore dial number one.
TEST_F(PhoneControllerTest, AdHocRoomsAreCalledWithTheirCode)
{
    goOnline();
    // The scripted source gives bytes of 7: the code 777777.
    unawaited(phone()->startAdHocConference(QStringLiteral("Conference")), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return engine->dials.size() == 1; }));
    EXPECT_EQ(engine->dials.first().number, QStringLiteral("*88777777"));
    // The title and the room are already in the state before the engine reports the call as
    // started.
    EXPECT_EQ(state().remoteName, QStringLiteral("Conference"));
    ASSERT_TRUE(state().conference);
    EXPECT_EQ(state().conference->number, QStringLiteral("*88777777"));
    EXPECT_FALSE(state().conference->pinRequired);
    // Another room while a call exists does nothing.
    engine->sendCallStarted({QStringLiteral("r1"), false, std::nullopt, QString()});
    unawaited(phone()->startAdHocConference(QStringLiteral("Conference")), ignoreTaskError);
    settle();
    EXPECT_EQ(engine->dials.size(), 1);
}
