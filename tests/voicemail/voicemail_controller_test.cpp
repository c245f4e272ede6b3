/*
 * Runs the voicemail controller against a scripted PBX that keeps a log of requests, with a clock
 * moved by hand. Loading fills the list; marking as heard and deleting change the visible state
 * first and settle with the PBX later, so the tests compare the state with the log at each stage.
 * A test calls load() before it looks up a message, because the lookup reads the loaded list. The
 * last test covers the small focus request on its own.
 */
#include "features/auth/auth_controller.h"
#include "features/voicemail/voicemail_api.h"
#include "features/voicemail/voicemail_controller.h"
#include "features/voicemail/voicemail_focus.h"
#include "platform/api/api_exception.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_voicemail.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

class VoicemailControllerTest : public ::testing::Test
{
protected:
    SignedInApp app;
    // Built from app.pbx, so it has to be declared after app: members are constructed in order of
    // declaration and destroyed in reverse.
    FakePbxVoicemail pbx{app.pbx};

    void SetUp() override
    {
        pbx.mailboxes = {FakePbxVoicemail::mailbox("own", "Anna Nowak", "101", true),
                         FakePbxVoicemail::mailbox("sales", "Sales", "200", false, true)};
        // Just v-1 is unheard, so the unread count is 1 after a load and falls to 0 when v-1 is
        // heard or hidden.
        pbx.items = {FakePbxVoicemail::message("v-1", "own", "Jan Kowalski", "102",
                                               "2026-03-02T08:00:00Z", 20, false),
                     FakePbxVoicemail::message("v-2", "sales", std::nullopt, "600100200",
                                               "2026-03-01T18:00:00Z", 45, true)};
        app.signIn();
    }

    // Reads the provider on each call, so after a sign-out the tests see the rebuilt controller
    // and hold no pointer to the old one.
    VoicemailController *controller() { return app.container->read(voicemailProvider); }
    const VoicemailState &state() { return controller()->state(); }
    // Searches the whole list and not the visible part, so a message waiting for deletion is still
    // found. The list must be loaded. An unknown id fails the test but returns an empty message,
    // so the test goes on.
    VoicemailMessage message(const QString &id)
    {
        for (const VoicemailMessage &m : state().list->items) {
            if (m.id == id)
                return m;
        }
        ADD_FAILURE() << "no message " << id.toStdString();
        return {};
    }
    void load() { runSync(controller()->load()); }
    QStringList sent(const QByteArray &method)
    {
        QStringList paths;
        for (const QString &line : pbx.requestLog()) {
            // Log lines read as method, space, path; the space in the prefix makes the method
            // match as a whole word.
            if (line.startsWith(QString::fromLatin1(method) + u' '))
                paths << line.section(u' ', 1);
        }
        return paths;
    }
};

TEST_F(VoicemailControllerTest, LoadsAndKeepsTheListThroughFailures)
{
    load();
    ASSERT_TRUE(state().list);
    EXPECT_EQ(state().list->items.size(), 2);
    EXPECT_FALSE(state().problem);
    EXPECT_FALSE(state().loading);
    EXPECT_EQ(app.container->read(voicemailUnreadProvider), 1);

    struct Case
    {
        const char *what;
        std::optional<HttpResponse> fault;
        bool down;
        VoicemailProblem problem;
    };
    const std::vector<Case> cases{
        {"no answer", std::nullopt, true, VoicemailProblem::offline},
        {"403", HttpResponse::error(403, "VOICEMAIL_FORBIDDEN", "No."), false,
         VoicemailProblem::noAccess},
        {"500", HttpResponse::error(500, "INTERNAL", "Broken."), false, VoicemailProblem::failed},
        {"not an object", HttpResponse::json(QJsonArray{}), false, VoicemailProblem::failed},
    };
    for (const Case &c : cases) {
        // Both faults are written in each round, so one row's fault does not leak into the next.
        // Each failed load reports its problem but must leave the two items loaded before.
        pbx.listFault = c.fault;
        app.pbx.down = c.down;
        load();
        EXPECT_EQ(state().problem, c.problem) << c.what;
        EXPECT_FALSE(state().loading) << c.what;
        ASSERT_TRUE(state().list) << c.what;
        EXPECT_EQ(state().list->items.size(), 2) << c.what;
    }
    pbx.listFault.reset();
    app.pbx.down = false;
    load();
    EXPECT_FALSE(state().problem);
}

TEST_F(VoicemailControllerTest, AFilterWhoseMailboxLeftIsClearedWithTheNewList)
{
    load();
    controller()->selectMailbox(QString("sales"));
    EXPECT_EQ(state().mailboxId, QString("sales"));
    pbx.mailboxes = {FakePbxVoicemail::mailbox("own", "Anna Nowak", "101", true)};
    pbx.items = {pbx.items.at(0)};
    QList<VoicemailState> seen;
    // Records a copy of the state at each change. Clearing the filter in a separate step would
    // show up as a third entry, and for a moment the new list would be filtered by a mailbox it no
    // longer has.
    QObject::connect(controller(), &VoicemailController::stateChanged, controller(),
                     [&] { seen << state(); });
    load();
    ASSERT_EQ(seen.size(), 2); // loading, then the list with the filter cleared at once
    EXPECT_FALSE(seen.last().mailboxId);
    EXPECT_EQ(seen.last().list->mailboxes.size(), 1);
    controller()->selectMailbox(std::nullopt);
    EXPECT_FALSE(state().mailboxId);
}

TEST_F(VoicemailControllerTest, HeardChangesAtOnceAndRollsBackWhenRefused)
{
    load();
    const VoicemailMessage unheard = message("v-1");
    // Optimistic: heard before the PBX answers.
    QCoro::Task<void> marking = controller()->setHeard(unheard, true);
    // The task has been started but not awaited, so this sees the state before the answer is
    // processed. Awaiting it first would hide whether the change was immediate.
    EXPECT_TRUE(message("v-1").heard);
    EXPECT_EQ(app.container->read(voicemailUnreadProvider), 0);
    runSync(std::move(marking));
    EXPECT_TRUE(message("v-1").heard);
    EXPECT_FALSE(state().actionFailed);
    EXPECT_EQ(sent("PATCH"), QStringList{"/api/v1/mobile/voicemail/v-1/heard"});

    // Already heard: nothing is sent.
    runSync(controller()->setHeard(message("v-1"), true));
    EXPECT_EQ(sent("PATCH").size(), 1);

    pbx.heardFault = HttpResponse::error(500, "INTERNAL", "Broken.");
    runSync(controller()->setHeard(message("v-1"), false));
    EXPECT_TRUE(message("v-1").heard); // put back
    EXPECT_TRUE(state().actionFailed);
    EXPECT_EQ(sent("PATCH").last(), "/api/v1/mobile/voicemail/v-1/unheard");

    // A later success lowers the flag.
    pbx.heardFault.reset();
    runSync(controller()->setHeard(message("v-1"), false));
    EXPECT_FALSE(message("v-1").heard);
    EXPECT_FALSE(state().actionFailed);
}

TEST_F(VoicemailControllerTest, UndoWithinTheWindowSendsNothing)
{
    load();
    controller()->remove(message("v-1"));
    EXPECT_TRUE(state().hidden.contains("v-1"));
    EXPECT_EQ(state().visible().size(), 1);
    EXPECT_EQ(app.container->read(voicemailUnreadProvider), 0);
    // 5.9 seconds is just inside the six-second window. The further 10 seconds below show that the
    // undo cancelled the delete and did not merely postpone it.
    app.clock->advance(5900ms);
    controller()->undoDelete("v-1");
    EXPECT_FALSE(state().hidden.contains("v-1"));
    app.clock->advance(10s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent("DELETE").isEmpty());
    EXPECT_EQ(state().visible().size(), 2);
}

TEST_F(VoicemailControllerTest, TwoDeletesSendOneSixSecondsAfterTheSecond)
{
    load();
    controller()->remove(message("v-1"));
    app.clock->advance(4s);
    controller()->remove(message("v-1"));
    // Nine seconds after the first delete but five after the second: nothing may be sent, since
    // the second call restarts the window. One more second completes the six and sends a single
    // request.
    app.clock->advance(5s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent("DELETE").isEmpty());
    app.clock->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return !state().hidden.contains("v-1"); }));
    EXPECT_EQ(sent("DELETE"), QStringList{"/api/v1/mobile/voicemail/v-1"});
    EXPECT_EQ(state().list->items.size(), 1);
    EXPECT_FALSE(state().actionFailed);
}

TEST_F(VoicemailControllerTest, RefusedDeletes)
{
    load();
    // 404: already gone, so it stays hidden and nothing is reported.
    pbx.deleteFault = HttpResponse::error(404, "VOICEMAIL_NOT_FOUND", "Gone.");
    controller()->remove(message("v-1"));
    app.clock->advance(6s);
    ASSERT_TRUE(waitUntil([&] { return sent("DELETE").size() == 1; }));
    // The request is logged before its answer has been handled, so the log alone is not enough;
    // the pending count shows that the controller is done with it.
    ASSERT_TRUE(waitUntil([&] { return controller()->pendingDeletes() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(state().hidden.contains("v-1"));
    EXPECT_FALSE(state().actionFailed);

    // 500: the message shows again with the failure.
    pbx.deleteFault = HttpResponse::error(500, "INTERNAL", "Broken.");
    controller()->remove(message("v-2"));
    app.clock->advance(6s);
    ASSERT_TRUE(waitUntil([&] { return state().actionFailed; }));
    EXPECT_FALSE(state().hidden.contains("v-2"));
    // One message is visible: v-2 came back after its refusal, while v-1 stays hidden from the 404
    // above.
    EXPECT_EQ(state().visible().size(), 1);
}

TEST_F(VoicemailControllerTest, ARebuildDropsPendingDeletesUnsent)
{
    load();
    controller()->remove(message("v-1"));
    app.signOut();
    // Well past the six seconds, so a timer that outlived the sign-out would have fired by now.
    app.clock->advance(10s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent("DELETE").isEmpty());
    // The rebuilt controller starts from the initial state.
    EXPECT_FALSE(state().list);
    EXPECT_TRUE(state().hidden.isEmpty());
    // Signed out: no request at all.
    const int before = int(pbx.requestLog().size());
    load();
    EXPECT_EQ(pbx.requestLog().size(), before);
}

TEST_F(VoicemailControllerTest, IdsTravelAsOneEncodedSegment)
{
    const QString id = QStringLiteral("../a/b c?#%");
    pbx.items = {
        FakePbxVoicemail::message(id, "own", "Jan", "102", "2026-03-02T08:00:00Z", 5, false)};
    pbx.recordings.insert(id, QByteArray("RIFF"));
    load();
    // The slashes become %2F, so the id cannot split into further path segments; dots need no
    // encoding and stay. Getting the bytes back below shows that the PBX decodes the segment to
    // the same id.
    EXPECT_EQ(VoicemailApi::messagePath(id), "/v1/mobile/voicemail/..%2Fa%2Fb%20c%3F%23%25");
    EXPECT_EQ(runSync(controller()->audio(message(id))), QByteArray("RIFF"));
    runSync(controller()->setHeard(message(id), true));
    EXPECT_TRUE(message(id).heard);
    EXPECT_EQ(sent("PATCH"), QStringList{"/api/v1/mobile/voicemail/..%2Fa%2Fb%20c%3F%23%25/heard"});

    // An id that is a path step is refused before anything is sent.
    pbx.items = {
        FakePbxVoicemail::message("..", "own", "Jan", "102", "2026-03-02T08:00:00Z", 5, false)};
    load();
    const int before = int(pbx.requestLog().size());
    // Encoding leaves two dots unchanged, so such an id has to be refused outright. setHeard()
    // reports that through actionFailed and restores the message, whereas audio() throws.
    runSync(controller()->setHeard(message(".."), true));
    EXPECT_TRUE(state().actionFailed);
    EXPECT_FALSE(message("..").heard);
    EXPECT_THROW(runSync(controller()->audio(message(".."))), ApiException);
    EXPECT_EQ(pbx.requestLog().size(), before);
}

TEST_F(VoicemailControllerTest, AudioFailuresPassOnAndSignedOutGivesNone)
{
    load();
    EXPECT_THROW(runSync(controller()->audio(message("v-1"))), ApiException); // 404
    // A recording that exists but is empty comes back as empty bytes, which differs from the
    // missing value after signing out.
    pbx.recordings.insert("v-1", QByteArray());
    EXPECT_EQ(runSync(controller()->audio(message("v-1"))), QByteArray());
    // Copied before the sign-out, because the rebuilt controller has no list in which message()
    // could look.
    const VoicemailMessage kept = message("v-1");
    app.signOut();
    EXPECT_FALSE(runSync(controller()->audio(kept)));
}

TEST(VoicemailFocusTest, TakeConsumesTheRequest)
{
    VoicemailFocus focus;
    EXPECT_FALSE(focus.take());
    focus.request("v-9");
    EXPECT_EQ(focus.state(), QString("v-9"));
    EXPECT_EQ(focus.take(), QString("v-9"));
    EXPECT_FALSE(focus.state());
}
