#include "app/router/app_router.h"
#include "app/router/router_view.h"
#include "app/shell/app_shell.h"
#include "app/shell/app_tabs.h"
#include "app/shell/phone_status_banner.h"
#include "design/pbx_button.h"
#include "design/pbx_choice_item.h"
#include "design/pbx_count_badge.h"
#include "design/pbx_group_header.h"
#include "design/pbx_labeled.h"
#include "design/pbx_page_header.h"
#include "design/pbx_quiet_filter.h"
#include "design/pbx_screen_intro.h"
#include "design/pbx_segmented.h"
#include "design/pbx_selection_mark.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_tab_bar.h"
#include "design/pbx_text.h"
#include "features/auth/sign_in_status.h"
#include "features/chat/calls/unread_counts.h"
#include "features/chat/collaboration_summary.h"
#include "features/phone/phone_messages.h"
#include "features/phone/phone_status.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QMouseEvent>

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
using namespace std::chrono_literals;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}
const AppLocalizations &pl()
{
    return lookupAppLocalizations(u"pl");
}

QStringList labels(const QList<AppTab> &tabs)
{
    QStringList out;
    for (const auto &t : tabs)
        out << t.item.label;
    return out;
}

} // namespace

TEST(AppTabs, WhichTabsExistAndTheirBadges)
{
    // The first three flags of a summary are status known, chat enabled and files enabled. Calls,
    // contacts and account do not depend on them.
    CollaborationSummary unknown;
    EXPECT_EQ(labels(tabsOf(unknown, {}, en())), (QStringList{"Calls", "Contacts", "Account"}));
    // Enabled flags without a known status count for nothing.
    EXPECT_EQ(labels(tabsOf({false, true, true}, {}, en())),
              (QStringList{"Calls", "Contacts", "Account"}));
    const CollaborationSummary both{true, true, true};
    EXPECT_EQ(labels(tabsOf(both, {}, en())),
              (QStringList{"Chat", "Calls", "Contacts", "Files", "Account"}));
    EXPECT_EQ(labels(tabsOf(both, {}, pl())),
              (QStringList{"Czat", "Połączenia", "Kontakty", "Pliki", "Konto"}));
    EXPECT_EQ(labels(tabsOf({true, false, true}, {}, en())),
              (QStringList{"Calls", "Contacts", "Files", "Account"}));

    const QList<AppTab> quiet = tabsOf(both, {}, en());
    for (const AppTab &t : quiet) {
        EXPECT_EQ(t.item.badgeCount, 0) << t.path.toStdString();
        EXPECT_TRUE(t.item.badgeLabel.isEmpty()) << t.path.toStdString();
    }
    // The counts are missed calls, unread messages and unheard voicemails. The chat tab adds the
    // first two, 2 + 1 = 3, and its label lists the messages first. The calls tab shows the
    // voicemails, also 3, so it is the labels that tell the sources apart.
    const QList<AppTab> unread = tabsOf(both, {2, 1, 3}, en());
    EXPECT_EQ(unread[0].item.badgeCount, 3); // missed calls + messages
    EXPECT_EQ(unread[0].item.badgeLabel, QStringLiteral("1 unread message, 2 missed calls"));
    EXPECT_EQ(unread[1].item.badgeCount, 3);
    EXPECT_EQ(unread[1].item.badgeLabel, QStringLiteral("3 not heard"));
    EXPECT_EQ(unread[0].item.icon, 0xE117u);
    EXPECT_EQ(unread[1].item.icon, 0xE133u);
    EXPECT_EQ(unread[2].item.icon, 0xE1A4u);
    EXPECT_EQ(unread[3].item.icon, 0xE0D7u);
    EXPECT_EQ(unread[4].item.icon, 0xE19Fu);
}

TEST(AppTabs, MatchingLocations)
{
    // With chat and files on, the order is chat 0, calls 1, contacts 2, files 3, account 4, and -1
    // means no tab.
    const QList<AppTab> tabs = tabsOf({true, true, true}, {}, en());
    struct Case
    {
        const char *location;
        int tab;
    };
    // The calls tab matches its own locations exactly, so /history/x finds nothing, while chat and
    // files also match deeper paths such as /chat/c/1.
    for (const Case &c : {Case{"/history", 1}, Case{"/voicemail", 1}, Case{"/queues", 1},
                          Case{"/dialer", 1}, Case{"/conferences", 1}, Case{"/history/x", -1},
                          Case{"/chat", 0}, Case{"/chat/c/1", 0}, Case{"/files/space/s", 3},
                          Case{"/contacts", 2}, Case{"/account", 4}, Case{"/elsewhere", -1}})
        EXPECT_EQ(matchingTab(tabs, QString::fromUtf8(c.location)), c.tab) << c.location;
}

TEST(AppTabs, CallsGroupOptions)
{
    auto paths = [](const QList<CallsOption> &options) {
        QStringList out;
        for (const auto &o : options)
            out << o.location;
        return out;
    };
    EXPECT_EQ(paths(callsOptions({}, false, u"/history", en())),
              (QStringList{"/history", "/dialer", "/conferences", "/voicemail"}));
    // Queues are offered when the flag is set or when the user is already at /queues; otherwise
    // the open page would have no option to be selected.
    EXPECT_EQ(paths(callsOptions({}, false, u"/queues", en())).size(), 5);
    EXPECT_EQ(paths(callsOptions({}, true, u"/history", en())).last(), QStringLiteral("/queues"));
    // Of the counts, just the third, voicemails, is above zero. It lands on the voicemail option
    // at index 3, with the label in its Polish plural form for 2.
    const QList<CallsOption> pol = callsOptions({0, 0, 2}, true, u"/history", pl());
    QStringList names;
    for (const auto &o : pol)
        names << o.item.label;
    EXPECT_EQ(names, (QStringList{"Historia", "Klawiatura", "Konferencje", "Poczta", "Kolejki"}));
    EXPECT_EQ(pol[3].item.badgeCount, 2);
    EXPECT_EQ(pol[3].item.badgeLabel, QStringLiteral("2 nieodsłuchane"));
}

TEST(PhoneBannerLine, TextToneActionAndBusy)
{
    // The banner shows the number in groups, +48601234567 as +48 601 234 567. Signed out there is
    // no number, and the text ends after the word calls.
    const SignInStatus in{SignInPhase::signedIn, QStringLiteral("+48601234567")};
    const SignInStatus out{SignInPhase::signedOut, {}};
    using S = PhoneStatus;
    using T = PbxStatusTone;
    struct Case
    {
        const char *name;
        PhoneState phone;
        bool holdReady;
        SignInStatus signIn;
        bool mobile;
        QString text;
        T tone;
        bool action;
        bool detail;
    };
    const QString ready = QStringLiteral("Ready for calls, number +48 601 234 567");
    // The rows fix the precedence: an error wins over holdReady, and holdReady wins over
    // connecting or idle. Retry is offered when the phone is off or in the error state, but not
    // during the grace, nor while it is still connecting, even with an error set. The detail
    // appears for the ready line on mobile.
    const Case cases[] = {
        {"ready, signed in", PhoneState::withoutCall(S::ready), true, in, false, ready, T::ready,
         false, false},
        {"ready, signed out", PhoneState::withoutCall(S::ready), true, out, false,
         QStringLiteral("Ready for calls"), T::ready, false, false},
        {"ready on a phone has the detail", PhoneState::withoutCall(S::ready), false, in, true,
         ready, T::ready, false, true},
        {"grace while connecting", PhoneState::withoutCall(S::connecting), true, in, false, ready,
         T::ready, false, false},
        {"grace while idle", PhoneState::withoutCall(S::idle), true, in, false, ready, T::ready,
         false, false},
        {"connecting", PhoneState::withoutCall(S::connecting), false, in, false,
         QStringLiteral("Connecting to the PBX..."), T::pending, false, false},
        {"off", PhoneState::withoutCall(S::idle), false, in, false, QStringLiteral("Phone is off"),
         T::idle, true, false},
        {"status error", PhoneState::withoutCall(S::error), false, in, false,
         QStringLiteral("Connecting to the PBX..."), T::broken, true, false},
        {"error while connecting: no action",
         PhoneState::withoutCall(S::connecting, PhoneError::connectionLost), true, in, false,
         phoneErrorMessage(en(), PhoneError::connectionLost), T::broken, false, false},
        {"error while idle: retry",
         PhoneState::withoutCall(S::idle, PhoneError::registrationFailed), true, in, false,
         phoneErrorMessage(en(), PhoneError::registrationFailed), T::broken, true, false},
        {"incoming", PhoneState::withoutCall(S::incoming), false, in, false,
         callProgressLabel(en(), S::incoming), T::pending, false, false},
        {"in call", PhoneState::withoutCall(S::inCall), false, in, false,
         QStringLiteral("Connected"), T::ready, false, false},
    };
    for (const Case &c : cases) {
        const PhoneBannerLine line =
            phoneBannerLine(c.phone, c.holdReady, c.signIn, c.mobile, en());
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.tone, c.tone) << c.name;
        EXPECT_EQ(!line.actionLabel.isEmpty(), c.action) << c.name;
        if (c.action) {
            EXPECT_EQ(line.actionLabel, QStringLiteral("Retry")) << c.name;
        }
        EXPECT_EQ(line.busy, c.tone == T::pending) << c.name;
        EXPECT_EQ(!line.detail.isEmpty(), c.detail) << c.name;
    }
    const PhoneBannerLine polish =
        phoneBannerLine(PhoneState::withoutCall(S::idle), false, in, true, pl());
    EXPECT_EQ(polish.text, QStringLiteral("Telefon wyłączony"));
    EXPECT_EQ(polish.actionLabel, QStringLiteral("Ponów"));
}

// Gives the widget tests a signed-in user, iOS capabilities and a phone whose state is set
// directly. The storage must stay declared before container, whose initializer uses it.
class ShellWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setLocalizationScope(&host, en());
        container.read(signInStatusProvider)->set({SignInPhase::signedIn, QStringLiteral("601")});
    }
    void phone(PhoneStatus s, std::optional<PhoneError> e = {})
    {
        standIn()->set(PhoneState::withoutCall(s, e));
    }

    std::shared_ptr<InMemorySecureKeyValueStorage> storage =
        std::make_shared<InMemorySecureKeyValueStorage>();
    ProviderContainer container{{secureKeyValueStorageProvider.overrideWithValue(storage),
                                 platformCapabilitiesProvider.overrideWithValue({AppOs::ios}),
                                 detachedSignInStatus(), PhoneStateStandIn::provider()}};
    QWidget host;

    PhoneStateStandIn *standIn()
    {
        // The cast holds because container overrides the phone provider with
        // PhoneStateStandIn::provider(); with another controller behind it, it would be undefined
        // behaviour.
        return static_cast<PhoneStateStandIn *>(container.read(phoneControllerProvider));
    }
};

TEST_F(ShellWidgets, StatusBannerKeepsTheReadyLineThroughAShortReconnect)
{
    phone(PhoneStatus::ready);
    // The grace is cut to 80 ms so the test can wait for its end. Built while the phone is ready,
    // the banner starts with holdReady true.
    PhoneStatusBanner banner(container, &host, 80ms);
    EXPECT_TRUE(banner.holdReady());
    EXPECT_EQ(banner.line().tone, PbxStatusTone::ready);

    // Connecting starts the grace timer but leaves the line as it was. Coming back to ready in
    // time stops the timer, so it can't fire later into a working connection.
    phone(PhoneStatus::connecting);
    EXPECT_EQ(banner.line().tone, PbxStatusTone::ready);
    EXPECT_TRUE(banner.graceTimerRunning());
    phone(PhoneStatus::ready);
    EXPECT_FALSE(banner.graceTimerRunning());
    EXPECT_EQ(banner.line().tone, PbxStatusTone::ready);

    phone(PhoneStatus::connecting);
    ASSERT_TRUE(waitUntil([&] { return banner.line().tone == PbxStatusTone::pending; }));
    EXPECT_EQ(banner.line().text, QStringLiteral("Connecting to the PBX..."));
    EXPECT_TRUE(banner.line().busy);
    EXPECT_FALSE(banner.holdReady());

    // An error ends the grace at once.
    phone(PhoneStatus::ready);
    // The second argument makes the difference: connecting without an error would have kept the
    // ready line for up to another 80 ms.
    phone(PhoneStatus::connecting, PhoneError::connectionLost);
    EXPECT_FALSE(banner.holdReady());
    EXPECT_EQ(banner.line().tone, PbxStatusTone::broken);
}

TEST_F(ShellWidgets, RetryAsksThePhoneToStart)
{
    PhoneStatusBanner banner(container, &host);
    EXPECT_FALSE(banner.isHidden()); // the phone is off until it starts
    phone(PhoneStatus::idle);
    ASSERT_NE(banner.statusLine()->actionButton(), nullptr);
    banner.statusLine()->actionButton()->click();
    EXPECT_EQ(standIn()->starts, 1);

    PhoneProblemBanner problems(container, QMargins(20, 4, 20, 0), &host);
    struct Case
    {
        PhoneState phone;
        bool shown;
    };
    // This banner is for problems alone: it appears when the phone is off or has an error, and
    // stays hidden while it is merely connecting.
    const Case cases[] = {
        {PhoneState::withoutCall(PhoneStatus::ready), false},
        {PhoneState::withoutCall(PhoneStatus::connecting), false},
        {PhoneState::withoutCall(PhoneStatus::idle), true},
        {PhoneState::withoutCall(PhoneStatus::connecting, PhoneError::busy), true},
        {PhoneState::withoutCall(PhoneStatus::error), true},
    };
    for (const Case &c : cases) {
        standIn()->set(c.phone);
        EXPECT_EQ(!problems.isHidden(), c.shown);
    }
}

TEST_F(ShellWidgets, ShellFollowsTheLocation)
{
    Router *router = container.read(appRouterProvider)->router();
    RouterView view(router, &host);
    router->go(QStringLiteral("/voicemail"));
    // The router view supplies the shell around the page. The same object must survive the later
    // location changes, which is why the pointer is kept and compared further down.
    auto *shell = qobject_cast<AppShell *>(view.visibleShell());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->header()->titleView()->text(), QStringLiteral("Calls"));
    ASSERT_NE(shell->segmented(), nullptr);
    EXPECT_EQ(shell->segmentPaths(),
              (QStringList{"/history", "/dialer", "/conferences", "/voicemail"}));
    // Index 3 is /voicemail in the list above. The tab index counts separately: without chat and
    // files the calls tab is 0, and it moves to 1 once chat appears.
    EXPECT_EQ(shell->segmented()->selected(), 3);
    EXPECT_EQ(shell->tabPaths(), (QStringList{"/history", "/contacts", "/account"}));
    EXPECT_EQ(shell->selectedTab(), 0);

    router->go(QStringLiteral("/queues"));
    EXPECT_EQ(view.visibleShell(), shell);
    EXPECT_EQ(shell->segmentPaths().size(), 5);
    EXPECT_EQ(shell->segmented()->selected(), 4);

    router->go(QStringLiteral("/contacts"));
    EXPECT_EQ(shell->header()->titleView()->text(), QStringLiteral("Contacts"));
    // Segments belong to the calls group and are gone on other pages, so ask the shell for them
    // again after a navigation instead of keeping the pointer.
    EXPECT_EQ(shell->segmented(), nullptr);
    EXPECT_EQ(shell->selectedTab(), 1);

    // Chat and files switched on: new tabs, and the chat list offers a new conversation.
    container.read(collaborationSummaryProvider)->set({true, true, true, false, true, false});
    EXPECT_EQ(shell->tabPaths(),
              (QStringList{"/chat", "/history", "/contacts", "/files", "/account"}));
    router->go(QStringLiteral("/chat"));
    EXPECT_EQ(shell->header()->titleView()->text(), QStringLiteral("Chat"));
    ASSERT_NE(shell->newConversationButton(), nullptr);
    EXPECT_EQ(shell->newConversationButton()->toolTip(), QStringLiteral("New conversation"));
    // Just the fourth flag changes, the one saying the notice is still to be accepted. The
    // location stays, but the button goes.
    container.read(collaborationSummaryProvider)->set({true, true, true, true, true, false});
    EXPECT_EQ(router->location(), QStringLiteral("/chat"));
    EXPECT_EQ(shell->newConversationButton(), nullptr); // the notice comes first

    // Choosing a tab replaces the location.
    shell->tabBar()->setFocus();
    const QRectF item = shell->tabBar()->itemRect(1);
    // A left-button release inside the item is enough to choose the tab, with no press sent before
    // it. Index 1 is the calls tab here.
    QMouseEvent press(QEvent::MouseButtonRelease, item.center(),
                      shell->tabBar()->mapToGlobal(item.center()), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(shell->tabBar(), &press);
    ASSERT_TRUE(waitUntil([&] { return router->location() == u"/history"; }));
    EXPECT_FALSE(router->canPop());
}

TEST_F(ShellWidgets, HeaderTitleAndSegmentsStartAtTheShellPadding)
{
    Router *router = container.read(appRouterProvider)->router();
    RouterView view(router, &host);
    host.resize(390, 700);
    host.show();
    router->go(QStringLiteral("/history"));
    auto *shell = qobject_cast<AppShell *>(view.visibleShell());
    ASSERT_NE(shell, nullptr);
    // Positions mean something only after layout: the host is shown, the view is given the host's
    // size by hand, and the pending events are run before measuring.
    view.resize(host.size());
    QCoreApplication::processEvents();
    // 20 from the left edge, once: the header brings its own padding.
    const auto left = [&](const QWidget *w) { return w->mapTo(shell, QPoint(0, 0)).x(); };
    // A left of 40 here would mean that shell and header both add the padding.
    EXPECT_EQ(left(shell->header()->titleView()), 20);
    ASSERT_NE(shell->segmented(), nullptr);
    EXPECT_EQ(left(shell->segmented()), 20);
    // The right margin: shell width minus the right edge of the segments must be 20 as well, so a
    // shell 390 wide gives segments of 350.
    EXPECT_EQ(shell->width() - (left(shell->segmented()) + shell->segmented()->width()), 20);
}
