/*
 * Checks the voicemail screen from the outside: what it shows for given mailboxes, messages and
 * faults, and which requests reach the fake PBX when it is used. Each test arranges the PBX, signs
 * in, opens the screen and then compares visible texts, controller state and the request log.
 * Timed behaviour, such as the undo period and the periodic reload, is driven by advancing the
 * app's clock. The panel can be replaced when state changes, so after a wait the tests ask the
 * screen for it again instead of keeping an old pointer.
 */
#include "voicemail_screen_fixture.h"

#include "app/router/app_router.h"
#include "app/router/router.h"
#include "app/screens/voicemail/voicemail_actions.h"
#include "design/pbx_quiet_filter.h"
#include "design/pbx_snack.h"
#include "design/skeleton_rows.h"
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/voicemail/voicemail_focus.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"

#include "support/account_fixture/usable_chat.h"

#include <QJsonDocument>
#include <QSlider>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Takes direct children only, in their order, and leaves out those without an accessible name, so
// the result can be compared with the chips as a list.
QStringList chipNames(PbxQuietFilter *chips)
{
    QStringList names;
    for (QWidget *node : chips->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!node->accessibleName().isEmpty())
            names << node->accessibleName();
    return names;
}

void chooseChip(PbxQuietFilter *chips, int index)
{
    // The click goes to the filter widget itself, at the centre of the chip's box for the current
    // width. Index 0 is the chip for all mailboxes, and the mailboxes follow.
    const QRectF box = chips->chipBoxes(chips->width()).at(index);
    QTest::mouseClick(chips, Qt::LeftButton, {}, box.center().toPoint());
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(VoicemailScreenTest, ChipsWithBadgesAndRowsThatNameTheirMailbox)
{
    app->signIn();
    openLoaded();
    ASSERT_TRUE(screen->mailboxChips());
    // The badge for all mailboxes is the sum of the others: 1 + 1 = 2.
    EXPECT_EQ(
        chipNames(screen->mailboxChips()),
        (QStringList{"All, 2 not heard", "Yours 101, 1 not heard", "Sales 200, 1 not heard"}));
    // Without a name the formatted number stands in for the caller and still appears in the
    // details. The mailbox closes each line because rows of different mailboxes are mixed here.
    EXPECT_EQ(rowLines(), (QStringList{"Jan Kowalski | ext. 102, 1:15, Yours 101",
                                       "600 100 200 | 600 100 200, 0:20, Sales 200",
                                       "Ewa Lis | no number, 0:00, Sales 200"}));
    EXPECT_TRUE(texts().contains("All mailboxes"));
    EXPECT_TRUE(texts().contains("3"));
    EXPECT_FALSE(row("Jan Kowalski")->heard());
    // The time text is taken from the row itself, since this check is about the order of the parts
    // and the closing "Not heard".
    EXPECT_EQ(row("Jan Kowalski")->accessibleName(), "Jan Kowalski, ext. 102, 1:15, Yours 101, " +
                                                         row("Jan Kowalski")->texts().when +
                                                         ", Not heard");
    shoot("list_chips_en");

    // A chosen mailbox: its rows only, without naming it, under its title.
    chooseChip(screen->mailboxChips(), 2);
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2; }));
    EXPECT_EQ(voicemail()->state().mailboxId, QString("sales"));
    EXPECT_EQ(rowLines(),
              (QStringList{"600 100 200 | 600 100 200, 0:20", "Ewa Lis | no number, 0:00"}));
    EXPECT_TRUE(texts().contains("Sales 200, shared mailbox"));
    EXPECT_TRUE(texts().contains("2"));
}

TEST_F(VoicemailScreenTest, OneMailboxHasNoChipsAndPolishWording)
{
    // Changed before signing in, so the first load already finds a single mailbox. With nothing to
    // choose from, neither chips nor mailbox names in the rows are expected.
    pbx->mailboxes = {FakePbxVoicemail::mailbox("own", "Anna Nowak", "101", true)};
    pbx->items = {pbx->items.at(0)};
    app->signIn();
    openLoaded("pl");
    EXPECT_FALSE(screen->mailboxChips());
    EXPECT_EQ(rowLines(), QStringList{"Jan Kowalski | wewn. 102, 1:15"});
    EXPECT_TRUE(texts().contains("Wszystkie skrzynki"));
    expand("Jan Kowalski");
    shoot("panel_pl");
}

TEST_F(VoicemailScreenTest, PolishChipsAndPanel)
{
    app->signIn();
    openLoaded("pl");
    // Polish inflects the word with the count: 2 takes "nieodsłuchane" and 1 takes
    // "nieodsłuchana", so both forms are covered.
    EXPECT_EQ(chipNames(screen->mailboxChips()),
              (QStringList{"Wszystkie, 2 nieodsłuchane", "Twoja 101, 1 nieodsłuchana",
                           "Sales 200, 1 nieodsłuchana"}));
    shoot("list_chips_pl");
}

TEST_F(VoicemailScreenTest, AFocusRequestClearsTheFilterAndOpensTheMessage)
{
    app->signIn();
    openLoaded();
    // The message requested below lies in the other mailbox, so this filter hides it until the
    // request clears it.
    voicemail()->selectMailbox(QString("own"));
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
    // Counted after the filter has settled, so the check below sees only what the focus request
    // causes: one load, although it both clears the filter and opens a message.
    const int loads = int(voicemailRequests("GET").size());
    app->container->read(voicemailFocusProvider)->request("v-3");
    ASSERT_TRUE(waitUntil([&] { return screen->expanded() == QString("v-3"); }));
    EXPECT_FALSE(voicemail()->state().mailboxId);
    // The request is used up once served; left in place, it could open the message again later.
    EXPECT_FALSE(app->container->read(voicemailFocusProvider)->state());
    EXPECT_EQ(voicemailRequests("GET").size(), loads + 1);
    ASSERT_TRUE(waitUntil([&] { return row("Ewa Lis") && row("Ewa Lis")->expanded(); }));
    EXPECT_TRUE(screen->panel());

    // An unknown id is consumed and opens nothing.
    app->container->read(voicemailFocusProvider)->request("v-404");
    ASSERT_TRUE(waitUntil([&] { return !app->container->read(voicemailFocusProvider)->state(); }));
    QCoreApplication::processEvents();
    // The message opened before stays open, so an unknown id does not close it either.
    EXPECT_EQ(screen->expanded(), QString("v-3"));
}

TEST_F(VoicemailScreenTest, OfflineKeepsTheListAndDisablesPlaybackMarkAndDelete)
{
    app->signIn();
    openLoaded();
    // Cut off only after the first load, so there is a list to keep. A failure before it would
    // show the full-page state instead.
    app->pbx.down = true;
    screen->refresh();
    ASSERT_TRUE(
        waitUntil([&] { return voicemail()->state().problem == VoicemailProblem::offline; }));
    ASSERT_TRUE(waitUntil([&] {
        return banners().contains("No connection to the PBX. You see the last list it sent. "
                                  "Playback and deleting return once it is back.");
    }));
    // This message has a number, which is what keeps calling back possible while everything that
    // needs the PBX is disabled.
    VoicemailPlayerPanel *panel = expand("600 100 200");
    EXPECT_FALSE(panel->playButton()->isEnabled());
    EXPECT_FALSE(panel->slider()->isEnabled());
    EXPECT_FALSE(panel->markButton()->isEnabled());
    EXPECT_FALSE(panel->deleteButton()->isEnabled());
    EXPECT_TRUE(panel->callBackButton()->isEnabled());
    EXPECT_TRUE(panel->speedButton()->isEnabled());
    // The speed is a local setting and can change without a connection.
    tap(panel->speedButton());
    EXPECT_EQ(panel->speedButton()->text(), "1.5x");
    tap(panel->callBackButton());
    ASSERT_EQ(calls->calls.size(), 1);
    // The call goes out with the plain digits of the message, not with the grouped form shown in
    // the row.
    EXPECT_EQ(calls->calls.first(), (std::pair<QString, QString>{"600100200", ""}));
    shoot("offline_en");
}

TEST_F(VoicemailScreenTest, MessageButtonOnlyForAColleagueWhileChatIsUsable)
{
    UsableChat chat(*app);
    const QString jan = chat.chat.addPerson("Jan Kowalski", "102");
    // Shares its number with the message from outside, so the check near the end fails if people
    // are matched by number alone.
    chat.chat.addPerson("Outside", "600100200");
    app->signIn();
    Router *router = app->container->read(appRouterProvider)->router();
    // The router has to run for the location to change later. The screen is not inside it but in
    // the fixture's window, so it survives the navigation and its button can be tapped a second
    // time.
    router->start();
    openLoaded();
    VoicemailPlayerPanel *panel = expand("Jan Kowalski");
    EXPECT_FALSE(panel->writeButton()); // chat not usable yet
    ASSERT_TRUE(chat.ready());
    // Usable now: the chat people load and the colleague's message gets the button.
    ASSERT_TRUE(waitUntil([&] { return screen->panel() && screen->panel()->writeButton(); }));
    EXPECT_EQ(screen->panel()->writeButton()->text(), "Message");

    // Writing opens (here: creates) the direct conversation and goes to it.
    tap(screen->panel()->writeButton());
    ASSERT_TRUE(waitUntil([&] { return router->location().startsWith("/chat/c/"); }))
        << router->location().toStdString();
    // The rest of the path is the conversation's id, which leads to the PBX's own record of its
    // kind and members.
    const QString opened = router->location().mid(QStringLiteral("/chat/c/").size());
    EXPECT_EQ(chat.chat.conversationJson(opened).value("kind").toString(), "direct");
    EXPECT_TRUE(QJsonDocument(chat.chat.conversationJson(opened)).toJson().contains(jan.toUtf8()));

    // A refusal of the PBX is said in a snack.
    chat.chat.failWith("POST", "/v1/mobile/chat/conversations",
                       HttpResponse::error(403, "COLLABORATION_FORBIDDEN", "No."), 1);
    tap(screen->panel()->writeButton());
    ASSERT_TRUE(waitUntil([&] {
        // Snacks live in the window's overlay layer and not in the screen, so they are looked up
        // there.
        auto *layer = PbxOverlayLayer::of(window.get());
        return layer->snack() != nullptr;
    }));
    EXPECT_EQ(PbxOverlayLayer::of(window.get())->snack()->text(),
              "You do not have permission for this. Ask your administrator if you need it.");

    // A message from an outside number has no chat person, even when one has that number.
    EXPECT_FALSE(expand("600 100 200")->writeButton());
    // Has a number and no extension. For such a message the answer must come without asking for
    // the list of people, which the untouched flag proves.
    VoicemailMessage outside;
    outside.callerNumber = QString("600100200");
    bool asked = false;
    EXPECT_FALSE(voicemailChatPerson(outside, {true, true, true, false, true, false}, [&] {
        asked = true;
        return QList<ChatPerson>{};
    }));
    EXPECT_FALSE(asked);
}

TEST_F(VoicemailScreenTest, ActionsUnavailableKeepMarkAndDeleteDisabled)
{
    // QJsonArray hands out a copy, so the changed object has to be put back. Index 1 is the
    // message from "600 100 200".
    QJsonObject locked = pbx->items.at(1).toObject();
    locked.insert("actionsAvailable", false);
    pbx->items.replace(1, locked);
    app->signIn();
    openLoaded();
    VoicemailPlayerPanel *panel = expand("600 100 200");
    // The recording can still be played; only the actions that change the message are locked.
    EXPECT_TRUE(panel->playButton()->isEnabled());
    EXPECT_FALSE(panel->markButton()->isEnabled());
    EXPECT_FALSE(panel->deleteButton()->isEnabled());
}

TEST_F(VoicemailScreenTest, AZeroLengthMessage)
{
    app->signIn();
    openLoaded();
    VoicemailPlayerPanel *panel = expand("Ewa Lis");
    // The slider counts milliseconds. For a length of zero its maximum is held at 1, so the range
    // does not collapse, while the text still says 0:00.
    EXPECT_EQ(panel->slider()->maximum(), 1);
    EXPECT_EQ(panel->positionText(), "0:00");
    EXPECT_EQ(panel->durationText(), "0:00");
    EXPECT_FALSE(panel->callBackButton()->isEnabled()); // no number to call
}

TEST_F(VoicemailScreenTest, PlaysFromThePanelAndShowsAFailedRecording)
{
    app->signIn();
    openLoaded();
    VoicemailPlayerPanel *panel = expand("Jan Kowalski");
    EXPECT_EQ(panel->playButton()->toolTip(), "Play");
    tap(panel->playButton());
    ASSERT_TRUE(waitUntil(
        [&] { return app->container->read(voicemailPlaybackProvider)->state().playing("v-1"); }));
    ASSERT_TRUE(waitUntil(
        [&] { return screen->panel() && screen->panel()->playButton()->toolTip() == "Pause"; }));
    // The scripted player reports a position without any sound: 61 s reads as 1:01 and puts the
    // slider at 61000 ms, within the message's 75 s.
    player->emitPosition(61s);
    EXPECT_EQ(screen->panel()->positionText(), "1:01");
    EXPECT_EQ(screen->panel()->slider()->value(), 61000);
    // Heard once it plays: the row loses its dot.
    ASSERT_TRUE(waitUntil([&] { return row("Jan Kowalski") && row("Jan Kowalski")->heard(); }));

    // Set once the first recording is playing, so only the second message, opened next, runs into
    // it.
    pbx->audioFault = HttpResponse::error(500, "INTERNAL", "Broken.");
    panel = expand("600 100 200");
    tap(panel->playButton());
    ASSERT_TRUE(waitUntil([&] {
        // Visibility is what counts here, since the text widget may exist in the panel without
        // being shown.
        return screen->panel() && screen->panel()->failureText()->isVisibleTo(window.get());
    }));
    EXPECT_EQ(screen->panel()->failureText()->text(),
              "The recording could not be played. Try again.");
    shoot("playback_failed_en");
    // With the fault gone the same play button serves as the retry, and no reload of the list is
    // needed.
    pbx->audioFault.reset();
    tap(screen->panel()->playButton());
    ASSERT_TRUE(waitUntil(
        [&] { return app->container->read(voicemailPlaybackProvider)->state().playing("v-2"); }));
}

TEST_F(VoicemailScreenTest, DeleteWithUndoAndMarkNotHeard)
{
    app->signIn();
    openLoaded();
    VoicemailPlayerPanel *panel = expand("600 100 200");
    // The row disappears at once while the request waits for the undo period to end; the snack is
    // the way back during that time.
    tap(panel->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2; }));
    PbxSnack *snack = PbxOverlayLayer::of(window.get())->snack();
    ASSERT_TRUE(snack);
    ASSERT_TRUE(snack->actionButton());
    EXPECT_EQ(snack->actionButton()->text(), "Undo");
    EXPECT_EQ(screen->expanded(), std::nullopt);
    tap(snack->actionButton());
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 3; }));
    // Well past the undo period, so a deletion that was only hidden and not cancelled would show
    // up in the log.
    app->clock->advance(10s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(voicemailRequests("DELETE").isEmpty());

    // Deleting closed the panel and undo brings back only the row, so it has to be opened again.
    panel = expand("600 100 200");
    ASSERT_TRUE(panel);
    // This message starts out heard, so the button marks it as not heard, which the path of the
    // request confirms.
    tap(panel->markButton());
    ASSERT_TRUE(waitUntil([&] { return voicemailRequests("PATCH").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        // Polls for the text, because the snack may be absent or still be an earlier one when the
        // request is logged.
        PbxSnack *s = PbxOverlayLayer::of(window.get())->snack();
        return s && s->accessibleName().contains("Marked as not heard.");
    }));
    EXPECT_TRUE(voicemailRequests("PATCH").first().endsWith("/v-2/unheard"));

    // Still open after the mark: delete it for good.
    ASSERT_TRUE(
        waitUntil([&] { return screen->panel() && screen->panel()->message().id == "v-2"; }));
    tap(screen->panel()->deleteButton());
    // Nobody undoes this time: six seconds on the app's clock end the period, and the single
    // request goes out.
    app->clock->advance(6s);
    ASSERT_TRUE(waitUntil([&] { return voicemailRequests("DELETE").size() == 1; }));
}

TEST_F(VoicemailScreenTest, BannersAndFailureStates)
{
    // One mailbox that cannot be read must not spoil the rest: the list still loads and a banner
    // names the mailbox.
    QJsonObject unreadable = pbx->mailboxes.at(1).toObject();
    unreadable.insert("unavailable", true);
    pbx->mailboxes.replace(1, unreadable);
    pbx->contentFrom = "2026-02-15T10:30:00Z";
    app->signIn();
    openLoaded();
    // The PBX sends UTC and the banner shows local time, so the expected text is converted too and
    // the test holds in any time zone.
    const QString moment = QDateTime(QDate(2026, 2, 15), QTime(10, 30), Qt::UTC)
                               .toLocalTime()
                               .toString("d MMM, HH:mm");
    EXPECT_TRUE(banners().contains(
        "This phone sees messages from its pairing on, " + moment +
        ". Older ones appear once you confirm it on another device with access."))
        << banners().join('\n').toStdString();
    EXPECT_TRUE(banners().contains("The mailbox Sales 200 could not be read just now."));

    // A refused change keeps its banner until a later change succeeds.
    pbx->heardFault = HttpResponse::error(500, "INTERNAL", "Broken.");
    VoicemailPlayerPanel *panel = expand("600 100 200");
    tap(panel->markButton());
    ASSERT_TRUE(waitUntil([&] {
        return banners().contains(
            "The PBX did not take the change. Refresh the list and try again.");
    }));
    shoot("banners_en");

    // A later failed load keeps the list with the failure above it.
    pbx->listFault = HttpResponse::error(403, "VOICEMAIL_FORBIDDEN", "No.");
    screen->refresh();
    ASSERT_TRUE(waitUntil([&] { return texts().contains("No access to voicemail"); }));
    // Rows from the last good load remain under the failure, unlike a failed first load, which has
    // none to show.
    EXPECT_EQ(rows().size(), 3);
}

TEST_F(VoicemailScreenTest, FirstLoadStates)
{
    // One first visit: how the PBX is set up, the texts that must appear and the name of the
    // picture. The name in "what" marks the case in a failure message.
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QStringList expected;
        const char *shot;
    };
    const std::vector<Case> cases{
        {"no access",
         [&] { pbx->listFault = HttpResponse::error(403, "VOICEMAIL_FORBIDDEN", "No."); },
         {"No access to voicemail",
          "This number no longer belongs to the person the voicemail is for. Ask the "
          "administrator."},
         "no_access_en"},
        {"failed",
         [&] { pbx->listFault = HttpResponse::error(500, "INTERNAL", "Broken."); },
         {"Voicemail could not be loaded", "The PBX did not answer in time. Calls work as usual."},
         "failed_en"},
        {"no mailboxes",
         [&] {
             // This stays in force after the case, as only the list fault is reset between cases.
             // The next case therefore sets both mailboxes and messages itself.
             pbx->mailboxes = {};
             pbx->items = {};
         },
         {"Number +48 22 100 10 01 has no voicemail",
          "Missed calls do not go to a mailbox. The administrator turns voicemail on in the "
          "company panel."},
         "no_mailbox_en"},
        {"no messages",
         [&] {
             pbx->mailboxes = {FakePbxVoicemail::mailbox("own", "Anna Nowak", "101", true)};
             pbx->items = {};
         },
         {"No voicemail", "When someone leaves a message for +48 22 100 10 01, it shows up here."},
         "empty_en"},
    };
    app->signIn();
    for (const Case &c : cases) {
        pbx->listFault.reset();
        c.arrange();
        // A fresh controller: the state a first visit sees.
        app->container->invalidate(voicemailProvider);
        // Builds a new window over the new controller and drops the one of the previous case. It
        // does not wait for rows, because none are expected.
        open();
        for (const QString &text : c.expected)
            EXPECT_TRUE(waitUntil([&] { return texts().contains(text); }))
                << c.what << ": " << texts().join(" / ").toStdString();
        shoot(c.shot);
    }

    // Retrying a failed first load shows the list.
    pbx->listFault = HttpResponse::error(500, "INTERNAL", "Broken.");
    app->container->invalidate(voicemailProvider);
    open();
    PbxButton *retry = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        // The button exists only after the load has failed, so it is searched for again on each
        // poll.
        for (auto *b : visible<PbxButton>())
            if (b->text() == "Try again")
                retry = b;
        return retry != nullptr;
    }));
    // Has to come before the tap, which starts the new load. The message goes into the mailbox
    // "own" that the last case left in place.
    pbx->listFault.reset();
    pbx->items = {
        FakePbxVoicemail::message("v-9", "own", "Jan", "102", "2026-03-02T08:00:00Z", 5, false)};
    tap(retry);
    EXPECT_TRUE(waitUntil([&] { return rows().size() == 1; }));
}

TEST_F(VoicemailScreenTest, ShowsSkeletonsFirstAndReloadsEveryThirtySeconds)
{
    app->signIn();
    // The held answer keeps the first load open, so the placeholder rows can be seen for certain.
    pbx->listFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    open();
    EXPECT_EQ(visible<SkeletonRows>().size(), 1);
    // The request must have reached the server before the fault is lifted; otherwise it would be
    // answered with the list and nothing would be held.
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 1; }));
    pbx->listFault.reset();
    // The first load ends in a failure on purpose: the list that shows up later can then only come
    // from the timed reload.
    app->pbx.server().releaseHeld(HttpResponse::error(500, "INTERNAL", "Broken."));
    ASSERT_TRUE(waitUntil([&] { return voicemail()->state().problem.has_value(); }));
    const int loads = int(voicemailRequests("GET").size());
    app->clock->advance(30s);
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 3; }));
    // Exactly one more request, so one period leads to one reload.
    EXPECT_EQ(voicemailRequests("GET").size(), loads + 1);
    // Closed: no more reloads.
    window.reset();
    QCoreApplication::processEvents();
    // Two whole periods pass. Were the timer still running after the window closed, the count
    // below would have grown.
    app->clock->advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(voicemailRequests("GET").size(), loads + 1);
}

TEST_F(VoicemailScreenTest, DeviceWithoutConfirmationGetsTheWarningBanner)
{
    pbx->contentFrom = "2026-02-15T10:30:00Z";
    app->signIn();
    // This device has nobody who could confirm it.
    auto identity = std::make_shared<MobileIdentity>(*app->auth()->state().identity);
    // Stops here when the account has no device, because the next line reads through it.
    ASSERT_TRUE(identity->device);
    identity->device->contentConfirmation = ContentConfirmation::none;
    // Works on a copy that is handed in as a whole, and before the screen opens, so its first view
    // already sees the changed device.
    app->auth()->updateIdentity(identity);
    openLoaded();
    const DeviceCopy copy = lookupAppLocalizations(u"en").onDevice();
    ASSERT_TRUE(waitUntil([&] {
        // The banner holds more than its title, so a match on part of the text is used, and it
        // must hit exactly one banner.
        return banners().filter(copy.contentConfirmNoneTitle()).size() == 1;
    })) << banners().join('\n').toStdString();
    shoot("content_none_en");
}
