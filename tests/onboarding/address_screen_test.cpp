/*
 * The address page is driven in process against a fake PBX: a test opens it, enters an address,
 * clicks the main button and watches what follows. A check ends in one of three ways: an error
 * text, the unreachable help, or a move to the sign-in page with a link describing the PBX. Bad
 * input is reported within the click itself, while anything that needs the network finishes later
 * on the event loop. Tests therefore wait for the page to stop being busy or for the router's
 * location to change before they look at the result.
 */
#include "sign_in_fixture.h"

#include "app/router/router.h"
#include "app/screens/connect/address_screen.h"
#include "design/pbx_button.h"
#include "design/pbx_text_field.h"
#include "features/auth/account_api.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_tls_providers.h"
#include "platform/link/pbx_link.h"
#include "platform/session/stored_session.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The general wording, expected both for replies that make no sense and for exceptions the page
// has no special text for.
const QString somethingWrong = QStringLiteral("Something went wrong. Try again.");

} // namespace

class AddressPage : public SignInPages
{
protected:
    // Overrides are handed to start so that they are in place before the page exists. The returned
    // pointer is not owned: the page can be deleted once the router leaves it, and tests check it
    // for null before use.
    AddressScreen *openAddress(const AppLocalizations &l10n, bool desktop = true,
                               std::vector<ProviderOverride> extra = {})
    {
        start(l10n, desktop, std::move(extra));
        router()->push(QStringLiteral("/connect/address"));
        return page<AddressScreen>();
    }
    // The fake PBX's address as the user types it: host and port, no scheme.
    // The fake PBX's address as the user types it; a local host without a scheme means plain
    // HTTP, so the scheme is typed.
    QString typedAddress()
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(pbx.server().port());
    }
    // Returns as soon as the click is handled. Input errors can be read straight away; for a
    // network check, wait first.
    void checkAddress(AddressScreen *screen, const QString &address)
    {
        screen->field()->setText(address);
        screen->mainButton()->click();
    }
    // False means the time ran out. It only says that no check is running, so calling it before
    // checkAddress gives true at once, and it does not tell success from failure.
    bool settled(AddressScreen *screen) const
    {
        return waitUntil([&] { return !screen->busy(); }, 15s);
    }
};

TEST_F(AddressPage, AddressErrorsAreFoundWithoutTheNetwork)
{
    auto *screen = openAddress(en());
    ASSERT_TRUE(screen);
    const QString invalid =
        QStringLiteral("Check the address. Enter the PBX domain or IP address.");
    struct Case
    {
        QString address;
        QString error;
    };
    // The first five are malformed in different ways (empty, a space, a query, a user name, a
    // path) and share one message. The last is well formed but plain HTTP to a public name, so it
    // gets its own.
    const Case cases[] = {
        {QString(), invalid},
        {QStringLiteral("pbx.exa mple.com"), invalid},
        {QStringLiteral("pbx.example.com?next=1"), invalid},
        {QStringLiteral("admin@pbx.example.com"), invalid},
        {QStringLiteral("https://pbx.example.com/v2"), invalid},
        {QStringLiteral("http://pbx.example.com"),
         QStringLiteral("This address is not encrypted and is outside the local network. Use "
                        "an HTTPS address.")},
    };
    // One page serves all the cases, so each run also shows that an earlier error does not block
    // the next check.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        checkAddress(screen, c.address);
        // Read without waiting: not being busy right after the click shows that the address was
        // turned down before any request began.
        EXPECT_FALSE(screen->busy());
        EXPECT_EQ(screen->error(), c.error);
        EXPECT_TRUE(textsUnder(screen).contains(c.error));
        EXPECT_FALSE(
            textsUnder(screen).contains("Without https:// and without slashes at the end."))
            << "the error takes the note's place";
    }
    EXPECT_TRUE(pbx.server().requests().isEmpty());
    EXPECT_EQ(router()->visibleLocation(), "/connect/address");
}

TEST_F(AddressPage, APbxThatAnswersLeadsToTheSignInPageWithAFirstUseLink)
{
    auto *screen = openAddress(en());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(textsUnder(screen).contains("Have a pairing code?"));
    EXPECT_TRUE(textsUnder(screen).contains("Paste the code"));
    photograph(QStringLiteral("address-en.png"));
    checkAddress(screen, typedAddress());
    // The three checks on the busy look come before anything runs the event loop; a wait placed
    // above them could let the check finish first.
    EXPECT_TRUE(screen->busy());
    EXPECT_EQ(screen->mainButton()->text(), "Checking...");
    EXPECT_FALSE(screen->mainButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return router()->visibleLocation() == u"/login"; }, 15s));
    const RouterEntry &top = router()->entries().back();
    // The pointer form of any_cast gives null when the route carries another type, so a wrong
    // extra fails the assertion below instead of throwing.
    const auto *link = std::any_cast<PbxLink>(&top.match.extra);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->baseUrl, pbx.apiUrl());
    EXPECT_TRUE(link->isPinned());
    EXPECT_TRUE(link->trust->firstUse) << "the CA of a local host is trusted on first use";
    // Exactly one: opening the sign-in page must not ask the PBX again.
    EXPECT_EQ(pbx.server().requestsTo(QStringLiteral("/api/v1/runtime")).size(), 1);
    EXPECT_FALSE(screen->busy());
}

TEST_F(AddressPage, NoAnswerOffersHelpUntilALaterCheckSucceeds)
{
    // A public name that never resolves: no HTTP answer at all. (A local host that does not
    // answer fails earlier, as a link failure, when its certificate cannot be fetched.)
    auto *screen = openAddress(
        en(), true,
        {pbxGatewayAuthorityFetcherProvider.overrideWithValue(nullptr), impatientConnectClients()});
    ASSERT_TRUE(screen);
    checkAddress(screen, QStringLiteral("pbx.invalid"));
    ASSERT_TRUE(settled(screen));
    // Unreachable is a state of its own beside the error text: it brings the checklist and code
    // button and renames the main button.
    EXPECT_TRUE(screen->unreachable());
    EXPECT_EQ(screen->error(), "The PBX does not answer at this address.");
    EXPECT_EQ(screen->mainButton()->text(), "Try again");
    // Visibility is asked relative to the page, so the answer does not depend on whether the page
    // itself is on show. That matters further down, where the sign-in page is on top.
    EXPECT_TRUE(screen->checklist()->isVisibleTo(screen));
    EXPECT_TRUE(screen->codeButton()->isVisibleTo(screen));
    EXPECT_EQ(screen->codeButton()->text(), "Paste the code");
    EXPECT_FALSE(textsUnder(screen).contains("Have a pairing code?"));
    photograph(QStringLiteral("address-unreachable-en.png"));

    // The same page is used again, so the success has to clear everything the failed check left
    // behind.
    checkAddress(screen, typedAddress());
    ASSERT_TRUE(waitUntil([&] { return router()->visibleLocation() == u"/login"; }, 15s));
    EXPECT_FALSE(screen->unreachable());
    EXPECT_FALSE(screen->error());
    EXPECT_FALSE(screen->checklist()->isVisibleTo(screen));
    EXPECT_EQ(screen->mainButton()->text(), "Check address");
}

TEST_F(AddressPage, AnswersThatAreNotARuntimeAnswer)
{
    auto *screen = openAddress(en());
    ASSERT_TRUE(screen);
    HttpResponse answer;
    // The handler holds a reference to the local answer, so assigning to it changes what the
    // server replies without a new route.
    pbx.server().route("GET", QStringLiteral("/api/v1/runtime"),
                       [&answer](const HttpRequest &) { return answer; });
    struct Case
    {
        const char *why;
        HttpResponse answer;
        QString error;
    };
    // Only the 429 has its own wording. The other two are valid JSON of the wrong shape: a number
    // where the URL belongs, and an array in place of an object.
    const Case cases[] = {
        {"too many", HttpResponse::error(429, "RATE_LIMITED", "Slow down."),
         QStringLiteral("Too many attempts. Try again in a few minutes.")},
        {"no webRtcUrl", HttpResponse::json(QJsonObject{{"webRtcUrl", 5}}), somethingWrong},
        {"not an object", HttpResponse::json(QJsonArray{1, 2}), somethingWrong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Set before the click, so that the request it causes already meets this case's reply.
        answer = c.answer;
        checkAddress(screen, typedAddress());
        ASSERT_TRUE(settled(screen));
        EXPECT_EQ(screen->error(), c.error);
        // A PBX that sent any reply was reached, however useless the reply, so the help stays
        // hidden.
        EXPECT_FALSE(screen->unreachable());
        EXPECT_EQ(screen->mainButton()->text(), "Check address");
        EXPECT_EQ(router()->visibleLocation(), "/connect/address");
    }
}

// The address a user types reaches the fake PBX over TLS, so the link is pinned to its CA: no
// answer there is the link's failure, not the page's own unreachable help.
TEST_F(AddressPage, SilenceOverThePinnedLinkIsWordedAsTheLinkFailure)
{
    auto *screen = openAddress(en(), true, {impatientConnectClients()});
    ASSERT_TRUE(screen);
    // The route is replaced after the page opens but before the check, which is when the runtime
    // request is made.
    pbx.server().route("GET", QStringLiteral("/api/v1/runtime"), [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::silent);
    });
    checkAddress(screen, typedAddress());
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->error(), DeviceCopy(en(), true).linkHttpsUnreachable());
    EXPECT_FALSE(screen->unreachable());
    EXPECT_EQ(screen->mainButton()->text(), "Check address");
    EXPECT_EQ(router()->visibleLocation(), "/connect/address");
}

// A failure of no handled kind must not leave the page on "Checking..." for good.
TEST_F(AddressPage, AFailureOfAnotherKindEndsTheCheck)
{
    // The factory throws instead of returning a client, so the check fails before a runtime
    // request can be sent. The return type is spelled out because a body that only throws would be
    // deduced as void.
    const ProviderOverride broken = connectApiFactoryProvider.overrideWithValue(
        [](const PbxLink &) -> std::shared_ptr<ConnectApi> {
            throw std::runtime_error("no client");
        });
    auto *screen = openAddress(en(), true, {broken});
    ASSERT_TRUE(screen);
    checkAddress(screen, typedAddress());
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->error(), somethingWrong);
    EXPECT_TRUE(textsUnder(screen).contains(somethingWrong));
    EXPECT_TRUE(screen->mainButton()->isEnabled());
    EXPECT_EQ(screen->mainButton()->text(), "Check address");
}

TEST_F(AddressPage, ACheckEndingAfterThePageWasLeftChangesNothing)
{
    auto *screen = openAddress(en());
    ASSERT_TRUE(screen);
    bool answered = false;
    pbx.server().route("GET", QStringLiteral("/api/v1/runtime"), [&answered](const HttpRequest &) {
        answered = true;
        // A valid reply on purpose: had the page still been there, it would have led to the
        // sign-in page.
        return HttpResponse::json(QJsonObject{{"webRtcUrl", "wss://127.0.0.1/ws"}});
    });
    checkAddress(screen, typedAddress());
    // Makes sure the check is still under way when the page is left; otherwise the test would
    // prove nothing.
    ASSERT_TRUE(screen->busy());
    // Turns null when the page is deleted, which lets the test confirm the deletion without
    // touching a dangling pointer.
    const QPointer<AddressScreen> left(screen);
    router()->pop();
    EXPECT_EQ(router()->visibleLocation(), "/connect");
    // The running app's event loop deletes the page it left at once; this test's loop is told to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(left);
    // The request still reaches the server after the page is gone. The wait after this one is
    // meant to fail, so a passing run spends its full second there.
    ASSERT_TRUE(waitUntil([&] { return answered; }, 15s));
    // Give the finished check its turn on the event loop: it must not open the sign-in page.
    EXPECT_FALSE(waitUntil([&] { return router()->visibleLocation() != u"/connect"; }, 1s));
    EXPECT_EQ(router()->entries().size(), 1u);
}

TEST_F(AddressPage, TheCodeButtonLeadsToTheRightPage)
{
    auto *screen = openAddress(en());
    ASSERT_TRUE(screen);
    screen->codeButton()->click();
    EXPECT_EQ(router()->visibleLocation(), "/connect");
    // A single entry shows that the address page is no longer on the stack; pushing the paste page
    // on top would have left more.
    EXPECT_EQ(router()->entries().size(), 1u) << "the desktop's paste page starts afresh";
}

TEST_F(AddressPage, ThePhoneOffersTheScanner)
{
    // The false asks for the phone layout, where the same button and hint speak of scanning
    // instead of pasting.
    auto *phone = openAddress(en(), false);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->codeButton()->text(), "Scan the code");
    EXPECT_TRUE(textsUnder(phone).contains("Have a QR code?"));
}

TEST_F(AddressPage, PolishTexts)
{
    auto *screen = openAddress(pl());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(textsUnder(screen).contains("Adres centrali"));
    EXPECT_TRUE(textsUnder(screen).contains("Sprawdź adres"));
    checkAddress(screen, QStringLiteral("http://pbx.example.com"));
    // Needs no wait, as this address is refused within the click. The picture is taken afterwards
    // so that it includes the error.
    EXPECT_EQ(screen->error(), "Ten adres nie jest szyfrowany i jest poza siecią lokalną. Użyj "
                               "adresu HTTPS.");
    photograph(QStringLiteral("address-pl.png"));
}
