/*
 * Drives the pairing confirmation page by clicking its buttons against the fixture's fake PBX,
 * then compares the page, the router, the sign-in state and the requests the server recorded. A
 * code reaches the page in two ways: pasted codes travel as the payload of a router navigation,
 * while links open a surrounding link page that holds the confirm page as its content. Pressing
 * connect posts the token to the pair endpoint; success moves the router to /history, and failure
 * leaves the page in place with an error and usable buttons. The app has to be started before a
 * page can be looked up, and a page pointer is looked up again after each new link.
 */
#include "sign_in_fixture.h"

#include "app/router/router.h"
#include "app/screens/connect/confirm_pairing_screen.h"
#include "app/screens/connect/pairing_link_screen.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "features/auth/account_api.h"
#include "features/auth/auth_controller.h"
#include "features/connect/pairing_link_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

TEST_F(SignInPages, APastedCodePairsAndTheRouterLeaves)
{
    start(en());
    const PairingPayload payload = code();
    router()->push(QStringLiteral("/connect/confirm"), payload);
    auto *confirm = page<ConfirmPairingScreen>();
    ASSERT_TRUE(confirm);
    const QStringList texts = textsUnder(confirm);
    EXPECT_TRUE(texts.contains("Connect this computer"));
    EXPECT_TRUE(texts.contains(QStringLiteral("127.0.0.1:%1").arg(pbx.server().port())));
    EXPECT_TRUE(texts.contains("101"));
    EXPECT_TRUE(texts.contains("Paste another code"));
    EXPECT_FALSE(texts.contains("Opened from the employee portal"));
    EXPECT_FALSE(texts.join(u' ').contains(payload.token)) << "the token is never shown";
    // This has to stand before the click: once the button is pressed, the list holds the pair
    // request and can no longer show that opening the page sent nothing.
    EXPECT_TRUE(pbx.server().requests().isEmpty()) << "nothing is sent before the user confirms";

    confirm->connectButton()->click();
    // The busy state is read straight after the click, with no wait in between, so the page must
    // enter it inside the click handler. Waiting first could let the sign-in finish and take the
    // page away before its texts are compared.
    EXPECT_TRUE(confirm->busy());
    EXPECT_EQ(confirm->connectButton()->text(), "Connecting...");
    EXPECT_FALSE(confirm->connectButton()->isEnabled());
    EXPECT_FALSE(confirm->secondaryButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/history"; }, 10s));
    EXPECT_EQ(auth()->state().kind, AuthKind::signedIn);
    const auto pairs = pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/pair"));
    // An assertion that stops the test, because first() on the next line needs a list that is not
    // empty.
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs.first().json().toObject().value("token").toString(), payload.token);
}

// Runs eight cases twice, pasted and by link, through one running app, so each pass must leave the
// app ready for the next. This also shows that a failure doesn't lock the page: the same routes
// pair again and again after earlier errors.
TEST_F(SignInPages, FailuresShowTheirTextAndTheCodeCanBeTriedAgain)
{
    // The client override has to be given at start. The case in which the server stays silent can
    // end within the 10 second wait below only if the client gives up sooner than that.
    start(en(), true, {impatientConnectClients()});
    // Each code gets the answer its case scripts.
    QMap<QString, HttpResponse> answers;
    // The handler looks the token up when a request arrives and holds the map by reference, so
    // answers inserted later in the loop are found. A token without an entry gets the invalid-code
    // answer instead of an empty response.
    pbx.server().route(
        "POST", QStringLiteral("/api/v1/mobile/pair"), [&answers](const HttpRequest &request) {
            return answers.value(request.json().toObject().value("token").toString(),
                                 HttpResponse::error(400, "MOBILE_PAIRING_CODE_INVALID", "No."));
        });
    // Built with the same language and desktop flag as the app above, so the expected texts are
    // worded for the same kind of device as the page.
    const DeviceCopy copy(en(), true);
    struct Case
    {
        const char *why;
        HttpResponse answer;
        // False gives the code the pin of another CA. The connection is then refused by the app,
        // and the request count must not grow.
        bool ownPin;
        QString pasted;
        // The error for the same code when it came from a link. It differs from the pasted wording
        // for expired and used codes, which have separate texts when pasted but share one text
        // here.
        QString fromLink;
    };
    const QString invalid = QStringLiteral("This code is not valid. Ask for a new one.");
    const QString disabled = QStringLiteral(
        "App access is switched off for this number. An administrator can switch it on.");
    const QString tooMany = QStringLiteral("Too many attempts. Try again in a few minutes.");
    const Case cases[] = {
        {"invalid", HttpResponse::error(400, "MOBILE_PAIRING_CODE_INVALID", "No."), true, invalid,
         invalid},
        {"expired", HttpResponse::error(410, "MOBILE_PAIRING_CODE_EXPIRED", "Expired."), true,
         "This code has expired. Ask for a new one.", copy.pairLinkExpired()},
        {"used", HttpResponse::error(409, "MOBILE_PAIRING_CODE_USED", "Used."), true,
         "This code has already been used. Ask for a new one.", copy.pairLinkExpired()},
        {"access off", HttpResponse::error(403, "MOBILE_ACCESS_DISABLED", "Off."), true, disabled,
         disabled},
        {"insecure transport", HttpResponse::error(400, "MOBILE_INSECURE_TRANSPORT", "No TLS."),
         true, copy.linkInsecureTransport(), copy.linkInsecureTransport()},
        {"too many", HttpResponse::error(429, "RATE_LIMITED", "Slow down."), true, tooMany,
         tooMany},
        // No answer over the pinned link reads as the link's own failure.
        {"silence", HttpResponse::ofMode(HttpResponse::Mode::silent), true,
         copy.linkHttpsUnreachable(), copy.linkHttpsUnreachable()},
        // The pin of another CA: refused before anything is sent.
        {"another CA", HttpResponse::notFound(), false, copy.linkCertificateChanged(),
         copy.linkCertificateChanged()},
    };
    for (const Case &c : cases) {
        for (const bool viaLink : {false, true}) {
            SCOPED_TRACE(std::string(c.why) + (viaLink ? " (link)" : " (pasted)"));
            const PairingPayload payload = code(QStringLiteral("101"), false, c.ownPin);
            // The answer is stored under this payload's token, so it must be in place before the
            // click sends that token.
            answers.insert(payload.token, c.answer);
            ConfirmPairingScreen *confirm = nullptr;
            if (viaLink) {
                links->open(linkOf(payload));
                ASSERT_EQ(router()->location(), QStringLiteral("/pair-link"));
                // A link's confirm page is the content of the link page, not a page of its own
                // route. Had the link been rejected, the content would be a different type and the
                // cast would give null, which the assertion after the branch catches.
                auto *linkPage = page<PairingLinkScreen>();
                ASSERT_TRUE(linkPage);
                confirm = qobject_cast<ConfirmPairingScreen *>(linkPage->content());
            } else {
                // A pending link holds the router on /pair-link, so this navigation works from the
                // second case on only because the link pass before it cancelled its link.
                router()->go(QStringLiteral("/connect/confirm"), payload);
                confirm = page<ConfirmPairingScreen>();
            }
            ASSERT_TRUE(confirm);
            // The server's list grows over all passes, so the expected count is relative to the
            // value just before the click. The seven cases before the last send one request in
            // each of two passes, which makes 14; both passes with another CA must leave it at 14.
            const int sent = pbx.server().requestsTo("/api/v1/mobile/pair").size();
            confirm->connectButton()->click();
            // The end of the busy state is the signal that the attempt is over, for server
            // answers, timeouts and refused certificates alike.
            ASSERT_TRUE(waitUntil([&] { return !confirm->busy(); }, 10s));
            EXPECT_EQ(confirm->error(), viaLink ? c.fromLink : c.pasted);
            EXPECT_TRUE(textsUnder(confirm).contains(*confirm->error()));
            EXPECT_EQ(confirm->connectButton()->text(), "Connect the computer");
            EXPECT_TRUE(confirm->connectButton()->isEnabled());
            EXPECT_TRUE(confirm->secondaryButton()->isEnabled());
            EXPECT_EQ(auth()->state().kind, AuthKind::signedOut);
            EXPECT_EQ(pbx.server().requestsTo("/api/v1/mobile/pair").size(),
                      c.ownPin ? sent + 1 : sent);
            if (viaLink) {
                // Cancel must drop the pending link as well as leave the page. If the link stayed,
                // the next pasted pass would be sent back to /pair-link.
                confirm->secondaryButton()->click(); // Cancel
                EXPECT_EQ(container->read(pairingLinkProvider)->state(), nullptr);
                EXPECT_EQ(router()->location(), QStringLiteral("/connect"));
            }
        }
    }
}

// The exception comes from the app's own step of reading the device identity, so no scripted
// server answer is involved. The page must still leave its busy state and fall back to the general
// text, or the user would be stuck on "Connecting...".
TEST_F(SignInPages, AFailureOfAnotherKindEndsTheWaitToo)
{
    // A sign-in step that fails with something other than a link or API failure.
    start(en(), true,
          {deviceIdentityProvider.overrideWithValue([]() -> QCoro::Task<DeviceIdentity> {
              throw std::runtime_error("device name unreadable");
              // Execution doesn't get here, but the co_return is what makes the lambda a
              // coroutine. Without it the exception would leave the call itself, instead of being
              // kept in the task and thrown again where the task is awaited.
              co_return DeviceIdentity{};
          })});
    router()->go(QStringLiteral("/connect/confirm"), code());
    auto *confirm = page<ConfirmPairingScreen>();
    ASSERT_TRUE(confirm);
    confirm->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !confirm->busy(); }, 10s));
    EXPECT_EQ(confirm->error(), QStringLiteral("Something went wrong. Try again."));
    EXPECT_EQ(confirm->connectButton()->text(), "Connect the computer");
}

// The notice depends on the sign-in state, on the number in the code and on how the code arrived.
// The steps build on each other: signed out with a link for 102, paired as 101, a link for 101, a
// link for 102, and last a pasted code for 102.
TEST_F(SignInPages, TheReplaceNoticeOnlyForALinkToAnotherNumber)
{
    // Set before the app starts, so that the number signed in below is known and can be compared
    // with the numbers in the later links.
    pbx.subscriber.primaryNumber = QStringLiteral("101");
    start(en());
    // Signed out: no notice, even for another number.
    links->open(linkOf(code(QStringLiteral("102"))));
    auto *confirm = qobject_cast<ConfirmPairingScreen *>(page<PairingLinkScreen>()->content());
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->replaceNotice(), nullptr);
    EXPECT_TRUE(textsUnder(confirm).contains("Opened from the employee portal"));
    EXPECT_TRUE(textsUnder(confirm).contains("Cancel"));

    // Pairing from this link signs in as 101 and clears the arrival.
    links->open(linkOf(code(QStringLiteral("101"))));
    // The second link replaces the first one, which is still pending. The content is looked up
    // again because the earlier pointer belongs to the page for 102.
    confirm = qobject_cast<ConfirmPairingScreen *>(page<PairingLinkScreen>()->content());
    confirm->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/history"; }, 10s));
    // Pairing must clear the link too; a link still pending would pull the router back to
    // /pair-link.
    EXPECT_EQ(container->read(pairingLinkProvider)->state(), nullptr);

    // Signed in to 101: a link for 101 shows no notice, one for 102 does.
    links->open(linkOf(code(QStringLiteral("101"))));
    ASSERT_EQ(router()->location(), QStringLiteral("/pair-link"));
    confirm = qobject_cast<ConfirmPairingScreen *>(page<PairingLinkScreen>()->content());
    EXPECT_EQ(confirm->replaceNotice(), nullptr);
    links->open(linkOf(code(QStringLiteral("102"))));
    confirm = qobject_cast<ConfirmPairingScreen *>(page<PairingLinkScreen>()->content());
    ASSERT_TRUE(confirm->replaceNotice());
    EXPECT_EQ(confirm->replaceNotice()->text(),
              "This computer is connected to number 101. Connect it to 102? The previous "
              "connection will be replaced.");
    photograph(QStringLiteral("confirm-link-replace-en.png"));

    // A pasted code never shows it.
    router()->go(QStringLiteral("/connect/confirm"), code(QStringLiteral("102")));
    // The link for 102 was neither confirmed nor cancelled, so the router turns the navigation
    // back and the pasted code's page isn't reached.
    EXPECT_EQ(router()->location(), QStringLiteral("/pair-link")) << "the link is still pending";
    // dismiss is given the arrival it is to end, here the current one. With the link gone, the
    // router takes a signed-in user to /history, whereas cancelling while signed out led to
    // /connect.
    container->read(pairingLinkProvider)->dismiss(container->read(pairingLinkProvider)->state());
    EXPECT_EQ(router()->location(), QStringLiteral("/history"));
}

TEST_F(SignInPages, TheWindowComesForwardAndARejectedLinkClosesAgain)
{
    start(en());
    // Hidden on purpose, so that its visibility shows whether a link brought it forward. The
    // unrelated link has to be tried first, because the pairing link after it leaves the window
    // visible.
    window.hide();
    links->open(QStringLiteral("https://example.com/"));
    EXPECT_FALSE(window.isVisible()) << "a link of another kind leaves the window alone";
    EXPECT_EQ(router()->location(), QStringLiteral("/connect"));

    // The scheme and "pair" mark this as a pairing link, but its payload can't be read. It must
    // therefore be answered with a visible rejection, not ignored like the web address above.
    links->open(QStringLiteral("halvestra://pair?p=%%%"));
    EXPECT_TRUE(waitUntil([&] { return window.isVisible(); }));
    auto *rejected = qobject_cast<RejectedLinkPage *>(page<PairingLinkScreen>()->content());
    ASSERT_TRUE(rejected);
    EXPECT_TRUE(textsUnder(rejected).contains("This link can't be opened"));
    EXPECT_TRUE(textsUnder(rejected).contains("The app sent nothing."));
    photograph(QStringLiteral("rejected-link-en.png"));
    QList<PbxButton *> buttons = rejected->findChildren<PbxButton *>();
    auto close = std::find_if(buttons.begin(), buttons.end(),
                              [](PbxButton *b) { return b->text() == u"Close"; });
    // Stops the test if no button carries the text, since the end iterator must not be
    // dereferenced on the next line.
    ASSERT_NE(close, buttons.end());
    (*close)->click();
    EXPECT_EQ(router()->location(), QStringLiteral("/connect"));
}

TEST_F(SignInPages, PolishPages)
{
    start(pl());
    links->open(linkOf(code(QStringLiteral("102"))));
    auto *confirm = qobject_cast<ConfirmPairingScreen *>(page<PairingLinkScreen>()->content());
    ASSERT_TRUE(confirm);
    const QStringList texts = textsUnder(confirm);
    EXPECT_TRUE(texts.contains("Połącz ten komputer"));
    EXPECT_TRUE(texts.contains("Otwarto z portalu pracownika"));
    EXPECT_TRUE(texts.contains("Ten komputer będzie dzwonił razem z innymi urządzeniami numeru "
                               "102, dopóki Halvestra działa."));
    EXPECT_TRUE(texts.contains("Połącz komputer"));
    EXPECT_TRUE(texts.contains("Anuluj"));
    photograph(QStringLiteral("confirm-link-pl.png"));
    // A pairing link with no payload at all is rejected as well. It takes the place of the valid
    // link still pending from above, so the link page changes its content from confirmation to
    // rejection.
    links->open(QStringLiteral("halvestra://pair"));
    EXPECT_TRUE(textsUnder(page<PairingLinkScreen>()).contains("Nie można otworzyć linku"));
    photograph(QStringLiteral("rejected-link-pl.png"));
}

TEST_F(SignInPages, ThePhoneLayoutWordsItForAPhone)
{
    // The false selects the phone layout. Route and payload are the same as for a pasted code on
    // the desktop, so differences in the texts come from the layout alone.
    start(en(), false);
    router()->go(QStringLiteral("/connect/confirm"), code());
    const QStringList texts = textsUnder(page<ConfirmPairingScreen>());
    EXPECT_TRUE(texts.contains("Connect this phone"));
    EXPECT_TRUE(texts.contains("Connect phone"));
    EXPECT_TRUE(texts.contains("Scan another code"));
    EXPECT_TRUE(
        texts.contains("This phone will ring together with the other devices of number 101."));
}
