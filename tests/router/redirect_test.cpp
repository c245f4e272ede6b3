/*
 * Checks where the app sends the user as sign-in, calls, chat, files and pairing links change. The
 * decision is tested first as a plain function over a table of inputs, then the builders and
 * matchers of locations by round trips. The remaining tests take the router from a provider
 * container, change its watched states and read the location straight after. The order of the
 * steps matters: a page stays open only if the sign-in phase and the collaboration flags already
 * allow it.
 */
#include "app/desktop_shell/desktop_location.h"
#include "app/router/app_redirect.h"
#include "app/router/app_router.h"
#include "app/router/location.h"
#include "features/auth/sign_in_status.h"
#include "features/chat/collaboration_summary.h"
#include "features/connect/pairing_link_controller.h"
#include "features/connect/pairing_link_source.h"
#include "features/connect/pairing_payload.h"
#include "features/phone/call_minimised.h"
#include "features/phone/phone_status.h"
#include "platform/link/pbx_link.h"
#include "runtime/platform_capabilities.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "runtime/storage/secure_key_value_storage.h"
#include "support/phone/phone_state_stand_in.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {
// The sign-in status set by the test alone, without the sign-in state machine restoring behind
// it (the wiring to that machine is tested with the root view).
ProviderOverride detachedSignInStatus()
{
    return signInStatusProvider.overrideWith(
        [](Ref &) { return std::make_unique<SignInStatusController>(); });
}
} // namespace

namespace {

using P = SignInPhase;
// An empty answer means that no redirect is due, which is not the same as an answer naming the
// current location.
const std::optional<QString> stay;
std::optional<QString> to(const char *l)
{
    return QString::fromUtf8(l);
}

struct Case
{
    const char *name;
    RedirectInputs in;
    const char *location;
    std::optional<QString> expected;
    // Needed when the shown address has more than the path: the folder row has "/files/space/s" as
    // location and "/files/space/s?folder=f" as visible, and the second is remembered.
    const char *visible = nullptr; // default: the location
    // Seeds the return memory that appRedirect can change. A row that leaves this and returnAfter
    // empty still states that nothing may be remembered.
    std::optional<QString> returnBefore = {};
    std::optional<QString> returnAfter = {};
};

// Only the phase is set. The rows "chat unknown" and "files unknown" rest on the other defaults,
// which must not count as enabled.
RedirectInputs signedIn()
{
    RedirectInputs in;
    in.signIn = P::signedIn;
    return in;
}

RedirectInputs with(RedirectInputs in, auto change)
{
    change(in);
    return in;
}

// The flags go by position: collab(true, false, false, true) is chat on, files off, no notice and
// the link down.
RedirectInputs collab(bool chat, bool files, bool notice = false, bool linkDown = false)
{
    RedirectInputs in = signedIn();
    in.chatEnabled = chat;
    in.filesEnabled = files;
    in.noticePending = notice;
    in.linkUnavailable = linkDown;
    return in;
}

// Chat and files are both on, so a row that starts in a conversation or folder is moved by the
// call rule alone. A minimised call keeps showsCallScreen true.
RedirectInputs callDue(bool desktop, bool minimised = false)
{
    RedirectInputs in = collab(true, true);
    in.showsCallScreen = true;
    in.desktop = desktop;
    in.callMinimised = minimised;
    return in;
}

RedirectInputs phase(P p, bool pairing = false, bool call = false)
{
    RedirectInputs in;
    in.signIn = p;
    in.pairingLinkPending = pairing;
    in.showsCallScreen = call;
    return in;
}

} // namespace

// The numbers of the groups give the precedence. With a link pending, a signed-in user on
// "/history" goes to "/pair-link", although the signed-in rules would leave that page alone.
// Loading and a due call hold the link back, so on "/splash" or "/call" nothing moves.
TEST(AppRedirect, EveryRuleInOrder)
{
    // A target must itself be stable: signed out, "/history" leads to "/connect", and "/connect"
    // must then stay. For calls the memory counts too: leaving a detail stores it, leaving the
    // chat list drops an old entry, and a run on "/call" keeps it, or the way back would be lost.
    const Case cases[] = {
        // 1. a pending pairing link, unless loading or a call screen is due
        {"pairing link while signed in", phase(P::signedIn, true), "/history", to("/pair-link")},
        {"pairing link stays on its page", phase(P::signedIn, true), "/pair-link", stay},
        {"pairing link while signed out", phase(P::signedOut, true), "/connect", to("/pair-link")},
        {"pairing link while offline", phase(P::offline, true), "/offline", to("/pair-link")},
        {"pairing link waits while loading", phase(P::loading, true), "/splash", stay},
        {"pairing link waits for the call", phase(P::signedIn, true, true), "/call", stay},
        // 2. leaving the pairing-link page
        {"dismissed, signed in", phase(P::signedIn), "/pair-link", to("/history")},
        {"dismissed, offline", phase(P::offline), "/pair-link", to("/offline")},
        {"dismissed, signed out", phase(P::signedOut), "/pair-link", to("/connect")},
        {"pair-link while loading", phase(P::loading), "/pair-link", to("/splash")},
        // 3. loading
        {"loading on splash", phase(P::loading), "/splash", stay},
        {"loading elsewhere", phase(P::loading), "/history", to("/splash")},
        {"loading on connect", phase(P::loading), "/connect", to("/splash")},
        // 4. offline
        {"offline stays", phase(P::offline), "/offline", stay},
        {"offline from splash", phase(P::offline), "/splash", to("/offline")},
        {"offline from login", phase(P::offline), "/login", to("/offline")},
        // 5. signed out
        {"signed out on connect", phase(P::signedOut), "/connect", stay},
        {"signed out on connect/scan", phase(P::signedOut), "/connect/scan", stay},
        {"signed out on connect/address", phase(P::signedOut), "/connect/address", stay},
        {"signed out on login", phase(P::signedOut), "/login", stay},
        {"signed out on history", phase(P::signedOut), "/history", to("/connect")},
        {"signed out on splash", phase(P::signedOut), "/splash", to("/connect")},
        {"signed out on login/x is not public", phase(P::signedOut), "/login/x", to("/connect")},
        // 6.3 signed in, not on a call
        {"signed in on login", signedIn(), "/login", to("/history")},
        {"signed in on connect/confirm", signedIn(), "/connect/confirm", to("/history")},
        {"signed in on splash", signedIn(), "/splash", to("/history")},
        {"signed in on offline", signedIn(), "/offline", to("/history")},
        {"signed in on contacts", signedIn(), "/contacts", stay},
        {"unknown location stays (not-found page)", signedIn(), "/nowhere", stay},
        {"chat unknown", signedIn(), "/chat", to("/history")},
        {"chat off in a conversation", collab(false, true), "/chat/c/1", to("/history")},
        {"chat on", collab(true, false), "/chat/c/1", stay},
        {"notice pending in a conversation", collab(true, false, true), "/chat/c/1", to("/chat")},
        {"notice pending on the list", collab(true, false, true), "/chat", stay},
        {"link down in a conversation", collab(true, false, false, true), "/chat/c/1", to("/chat")},
        {"files unknown", signedIn(), "/files", to("/history")},
        {"files off in a folder", collab(true, false), "/files/space/s", to("/history")},
        {"files on", collab(false, true), "/files/space/s", stay},
        {"link down in a folder", collab(false, true, false, true), "/files/space/s", to("/files")},
        {"link down on the files list", collab(false, true, false, true), "/files", stay},
        {"notice does not touch files", collab(false, true, true), "/files/space/s", stay},
        // 6.1 mobile call screen due
        {"mobile call from a conversation",
         callDue(false),
         "/chat/c/1",
         to("/call"),
         nullptr,
         {},
         to("/chat/c/1")},
        {"mobile call from a folder keeps the query",
         callDue(false),
         "/files/space/s",
         to("/call"),
         "/files/space/s?folder=f",
         {},
         to("/files/space/s?folder=f")},
        {"mobile call from the chat list", callDue(false), "/chat", to("/call"), nullptr,
         to("/old"), std::nullopt},
        {"mobile call from contacts", callDue(false), "/contacts", to("/call")},
        {"mobile call already shown", callDue(false), "/call", stay, nullptr, to("/chat/c/1"),
         to("/chat/c/1")},
        {"mobile call on transfer", callDue(false), "/call/transfer", stay},
        // 6.2 on the call page without a call due, or minimised
        {"call ended, back to the detail", collab(true, true), "/call", to("/chat/c/1"), nullptr,
         to("/chat/c/1"), std::nullopt},
        {"call ended, nothing remembered", collab(true, true), "/call", to("/history")},
        {"minimised, back to the detail", callDue(false, true), "/call",
         to("/files/space/s?folder=f"), nullptr, to("/files/space/s?folder=f"), std::nullopt},
        {"minimised elsewhere stays", callDue(false, true), "/contacts", stay},
        {"desktop call never moves", callDue(true), "/contacts", stay},
        {"desktop call on the call page stays", callDue(true), "/call", stay},
        {"desktop call ended on the call page",
         with(collab(true, true), [](auto &i) { i.desktop = true; }), "/call", to("/history")},
        // 7. nothing else moves while signed in
        {"signed in on account", signedIn(), "/account", stay},
    };
    for (const Case &c : cases) {
        // A fresh copy for each row, because appRedirect writes to it. For "call ended, back to
        // the detail" it starts as "/chat/c/1", becomes the answer and ends empty.
        std::optional<QString> memory = c.returnBefore;
        const QString l = QString::fromUtf8(c.location);
        const QString visible = c.visible ? QString::fromUtf8(c.visible) : l;
        EXPECT_EQ(appRedirect(c.in, l, visible, memory), c.expected) << c.name;
        EXPECT_EQ(memory, c.returnAfter) << c.name << " (return location)";
    }
}

// "/connect" is public together with its subpages, while "/login" has to match alone. The lists
// "/chat" and "/files" are no details, so a call that starts there leaves nothing to return to.
TEST(AppRedirect, LocationPredicatesAndPathBuilders)
{
    EXPECT_TRUE(isPublicLocation(u"/connect"));
    EXPECT_TRUE(isPublicLocation(u"/connect/scan"));
    EXPECT_TRUE(isPublicLocation(u"/login"));
    EXPECT_FALSE(isPublicLocation(u"/login/x"));
    EXPECT_FALSE(isPublicLocation(u"/pair-link"));
    EXPECT_TRUE(isCollaborationDetail(u"/chat/c/1"));
    EXPECT_TRUE(isCollaborationDetail(u"/files/space/1?folder=2"));
    EXPECT_FALSE(isCollaborationDetail(u"/chat"));
    EXPECT_FALSE(isCollaborationDetail(u"/files"));

    // The builders percent-encode the id, a space becoming %20 and not a plus sign, so callers
    // pass the raw id; one encoded beforehand would be encoded twice.
    EXPECT_EQ(Routes::conversation("a b"), QStringLiteral("/chat/c/a%20b"));
    EXPECT_EQ(Routes::conversationDetails("1"), QStringLiteral("/chat/c/1/details"));
    EXPECT_EQ(Routes::thread("1", "9"), QStringLiteral("/chat/c/1/thread/9"));
    EXPECT_EQ(Routes::folder("s"), QStringLiteral("/files/space/s"));
    EXPECT_EQ(Routes::folder("s", QStringLiteral("f")), QStringLiteral("/files/space/s?folder=f"));
    EXPECT_EQ(Routes::trash("s"), QStringLiteral("/files/space/s/trash"));
}

// An id is one segment of its location whatever it holds: the matchers give it back whole, and
// no id reaches another page.
TEST(Routes, EveryIdIsOneSegment)
{
    // Each id would upset a location if put in raw: a slash adds a segment, a lone percent sign is
    // an incomplete escape, "." and ".." are steps that path normalising removes, and the last
    // holds separators of query and fragment.
    for (const QString &id : {QStringLiteral("a/b"), QStringLiteral("50%"), QStringLiteral("."),
                              QStringLiteral(".."), QStringLiteral("a b?c#d&e=+")}) {
        SCOPED_TRACE(id.toStdString());
        const auto conversation =
            matchPathPattern(Routes::Pattern::conversation(), Routes::conversation(id));
        ASSERT_TRUE(conversation.has_value());
        EXPECT_EQ(conversation->value(QStringLiteral("id")), id);
        const auto details = matchPathPattern(Routes::Pattern::conversationDetails(),
                                              Routes::conversationDetails(id));
        ASSERT_TRUE(details.has_value());
        EXPECT_EQ(details->value(QStringLiteral("id")), id);
        const auto thread = matchPathPattern(Routes::Pattern::thread(), Routes::thread(id, id));
        ASSERT_TRUE(thread.has_value());
        EXPECT_EQ(thread->value(QStringLiteral("id")), id);
        EXPECT_EQ(thread->value(QStringLiteral("rootId")), id);
        // The pattern is matched against the path alone, so the location is split first and the
        // folder id is looked up in the query, where "&", "=" and "+" need escaping as well.
        const ParsedLocation folder = parseLocation(Routes::folder(id, id));
        const auto space = matchPathPattern(Routes::Pattern::folder(), folder.path);
        ASSERT_TRUE(space.has_value());
        EXPECT_EQ(space->value(QStringLiteral("spaceId")), id);
        EXPECT_EQ(folder.queryValue(QStringLiteral("folder")), id);
        const auto trash = matchPathPattern(Routes::Pattern::trash(), Routes::trash(id));
        ASSERT_TRUE(trash.has_value());
        EXPECT_EQ(trash->value(QStringLiteral("spaceId")), id);

        const DesktopLocation desktop = DesktopLocation::parse(Routes::thread(id, id));
        EXPECT_EQ(desktop.conversationId, id);
        EXPECT_EQ(desktop.threadRootId, id);
        const DesktopLocation files = DesktopLocation::parse(Routes::folder(id, id));
        EXPECT_EQ(files.spaceId, id);
        EXPECT_EQ(files.folder, id);
    }
}

// Links as the operating system would hand them to the app.
class ScriptedLinkSource : public PairingLinkSource
{
public:
    // The signal is inherited, so this class needs no Q_OBJECT of its own. Receivers connected
    // directly have run when open() returns, so a test can read the location in its next line.
    void open(const QString &link) { Q_EMIT linkReceived(link); }
};

// The app's router with the watched states: every change refreshes it.
class AppRouterTest : public ::testing::Test
{
protected:
    std::shared_ptr<InMemorySecureKeyValueStorage> storage =
        std::make_shared<InMemorySecureKeyValueStorage>();
    std::shared_ptr<ScriptedLinkSource> links = std::make_shared<ScriptedLinkSource>();
    // Must stay below storage and links: members are initialised in the order of declaration, and
    // this initialiser uses both. The ios platform selects the mobile rules, where a due call
    // takes over the screen.
    ProviderContainer container{{secureKeyValueStorageProvider.overrideWithValue(storage),
                                 platformCapabilitiesProvider.overrideWithValue({AppOs::ios}),
                                 pairingLinkSourceProvider.overrideWithValue(links),
                                 detachedSignInStatus(), PhoneStateStandIn::provider()}};

    Router *router() { return container.read(appRouterProvider)->router(); }
    void signIn(SignInPhase p) { container.read(signInStatusProvider)->set({p, {}}); }
    // The cast is unchecked and holds only because the container above overrides the phone
    // provider with PhoneStateStandIn.
    void phone(PhoneStatus s)
    {
        static_cast<PhoneStateStandIn *>(container.read(phoneControllerProvider))
            ->set(PhoneState::withoutCall(s));
    }
    // Summaries are written as six flags by position: the second is chat, the third files, the
    // fourth the pending notice, the fifth the own-actor flag and the sixth the link being down.
    // Reordered fields would still compile and change what the tests say.
    void collaboration(CollaborationSummary c)
    {
        container.read(collaborationSummaryProvider)->set(c);
    }
};

// Only one step navigates; the others change the phase and rely on the refresh to run the redirect
// again. Signing in moves the user off the public page "/connect/address".
TEST_F(AppRouterTest, StartsOnTheSplashAndFollowsTheSignInState)
{
    EXPECT_EQ(router()->location(), QStringLiteral("/splash"));
    signIn(SignInPhase::signedOut);
    EXPECT_EQ(router()->location(), QStringLiteral("/connect"));
    router()->go(QStringLiteral("/connect/address"));
    EXPECT_EQ(router()->location(), QStringLiteral("/connect/address"));
    signIn(SignInPhase::signedIn);
    EXPECT_EQ(router()->location(), QStringLiteral("/history"));
    signIn(SignInPhase::offline);
    EXPECT_EQ(router()->location(), QStringLiteral("/offline"));
}

// Both pages are public, so the app-wide redirect lets a signed-out user through, and it is the
// lack of a usable extra that leads to "/connect".
TEST_F(AppRouterTest, PagesThatNeedAnExtraLeadToConnectWithoutOne)
{
    // Another phase would hide this: signed in, for example, "/login" leads to "/history" whatever
    // the extra.
    signIn(SignInPhase::signedOut);
    // A std::any keeps the exact type of its value. That type decides whether the page opens, not
    // the mere presence of an extra, as the QString passed below shows.
    const std::pair<const char *, std::any> pages[] = {
        {"/login", PbxLink{QStringLiteral("https://pbx.example.com/api"), nullptr}},
        {"/connect/confirm", PairingPayload{QStringLiteral("https://pbx.example.com/api"),
                                            QStringLiteral("101"),
                                            QString(43, u'a'),
                                            {}}}};
    for (const auto &[l, extra] : pages) {
        router()->go(QString::fromUtf8(l));
        EXPECT_EQ(router()->location(), QStringLiteral("/connect")) << l;
        // Something else than the page's own kind of object counts as nothing.
        router()->go(QString::fromUtf8(l), QStringLiteral("link"));
        EXPECT_EQ(router()->location(), QStringLiteral("/connect")) << l;
        router()->go(QString::fromUtf8(l), extra);
        EXPECT_EQ(router()->location(), QString::fromUtf8(l)) << l;
    }
}

TEST_F(AppRouterTest, MobileCallRemembersTheDetailAndComesBack)
{
    signIn(SignInPhase::signedIn);
    // Files must be on before the next line, or opening the folder would end on "/history".
    collaboration({true, true, true, false, true, false});
    router()->go(Routes::folder("s", QStringLiteral("f")));
    EXPECT_EQ(router()->location(), QStringLiteral("/files/space/s?folder=f"));

    phone(PhoneStatus::incoming);
    EXPECT_EQ(router()->location(), QStringLiteral("/call"));
    phone(PhoneStatus::inCall); // still due: no refresh needed, still there
    EXPECT_EQ(router()->location(), QStringLiteral("/call"));

    // Minimising brings the folder back and uses the memory up while the call goes on. Restoring
    // has to store the folder again, which is why the last step can return to it too.
    container.read(callMinimisedProvider)->minimise();
    EXPECT_EQ(router()->location(), QStringLiteral("/files/space/s?folder=f"));
    container.read(callMinimisedProvider)->restore();
    EXPECT_EQ(router()->location(), QStringLiteral("/call"));
    phone(PhoneStatus::ready);
    EXPECT_EQ(router()->location(), QStringLiteral("/files/space/s?folder=f"));
    EXPECT_FALSE(container.read(appRouterProvider)->returnLocation().has_value());
}

TEST_F(AppRouterTest, PairingLinkWaitsForTheCallAndCollaborationChangesRefresh)
{
    signIn(SignInPhase::signedIn);
    collaboration({true, true, false, false, true, false});
    router()->go(Routes::conversation("c1"));
    phone(PhoneStatus::calling);
    EXPECT_EQ(router()->location(), QStringLiteral("/call"));
    links->open(QStringLiteral("halvestra://pair?p=not-a-code"));
    EXPECT_EQ(router()->location(), QStringLiteral("/call"));
    // Both the return to the conversation and the pairing page are due now, and the pairing link
    // goes first.
    phone(PhoneStatus::ready);
    EXPECT_EQ(router()->location(), QStringLiteral("/pair-link"));
    auto *arrivals = container.read(pairingLinkProvider);
    // Without a pending link a signed-in user leaves "/pair-link" for "/history", not for the
    // conversation the call had covered.
    arrivals->dismiss(arrivals->state());
    EXPECT_EQ(router()->location(), QStringLiteral("/history"));

    router()->go(Routes::conversation("c1"));
    // A notice closes the conversation but not the list. It has to be cleared again before the
    // conversation can be reopened below.
    collaboration({true, true, false, true, true, false}); // the notice is pending
    EXPECT_EQ(router()->location(), QStringLiteral("/chat"));
    collaboration({true, true, false, false, true, false});
    router()->go(Routes::conversation("c1"));
    EXPECT_EQ(router()->location(), QStringLiteral("/chat/c/c1"));
    collaboration({true, true, false, false, true, true}); // the link went down
    EXPECT_EQ(router()->location(), QStringLiteral("/chat"));
    // The link is still down, which alone would leave the user on "/chat"; with chat off even the
    // list is closed.
    collaboration({true, false, false, false, true, true}); // chat switched off
    EXPECT_EQ(router()->location(), QStringLiteral("/history"));
}

TEST_F(AppRouterTest, UnrelatedChangesDoNotRefresh)
{
    signIn(SignInPhase::signedIn);
    auto *appRouter = container.read(appRouterProvider).get();
    const int before = appRouter->refreshCount();
    // What counts is the derived answer whether a call screen is due. The status changes twice
    // here and that answer not once, so no refresh may follow.
    phone(PhoneStatus::connecting);
    phone(PhoneStatus::ready);                                // showsCallScreen stays false
    collaboration({false, false, false, false, true, false}); // only the own-actor flag
    EXPECT_EQ(appRouter->refreshCount(), before);
    phone(PhoneStatus::incoming);
    EXPECT_EQ(appRouter->refreshCount(), before + 1);
}

// On macos a due call leaves the user where they are. "/call" opens on request and stays while the
// call is due; once it ends, nothing was remembered and "/history" is the fallback.
TEST(AppRouterDesktop, IncomingCallNeverMovesTheDesktop)
{
    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    ProviderContainer container({secureKeyValueStorageProvider.overrideWithValue(storage),
                                 platformCapabilitiesProvider.overrideWithValue({AppOs::macos}),
                                 detachedSignInStatus(), PhoneStateStandIn::provider()});
    Router *router = container.read(appRouterProvider)->router();
    container.read(signInStatusProvider)->set({SignInPhase::signedIn, {}});
    router->go(QStringLiteral("/contacts"));
    auto *phone = static_cast<PhoneStateStandIn *>(container.read(phoneControllerProvider));
    phone->set(PhoneState::withoutCall(PhoneStatus::incoming));
    EXPECT_EQ(router->location(), QStringLiteral("/contacts"));
    router->go(QStringLiteral("/call"));
    EXPECT_EQ(router->location(), QStringLiteral("/call"));
    phone->set(PhoneState::withoutCall(PhoneStatus::ready));
    EXPECT_EQ(router->location(), QStringLiteral("/history"));
}
