#include "voicemail_screen_fixture.h"

#include "app/router/router.h"
#include "app/shell/app_shell.h"
#include "app/shell/calls_summary_loader.h"
#include "features/chat/calls/unread_counts.h"

using namespace halvestra;

namespace {

RouteMatch at(const QString &location)
{
    RouteMatch match;
    match.path = location;
    match.location = location;
    return match;
}

} // namespace

// The shell's invisible loader: the voicemail count is known before the Voicemail page opens.
TEST_F(VoicemailScreenTest, TheCallsGroupLoadsTheSummaryOncePerEntry)
{
    app->signIn();
    window = std::make_unique<QWidget>();
    setPbxTheme(window.get(), PbxTheme::light());
    setLocalizationScope(window.get(), lookupAppLocalizations(u"en"));
    auto *shell = new AppShell(*app->container, window.get());
    window->show();
    const auto loads = [&] { return voicemailRequests("GET").size(); };

    shell->showPage(at("/history"), new QWidget);
    ASSERT_TRUE(waitUntil([&] { return loads() == 1; }));
    ASSERT_TRUE(waitUntil(
        [&] { return app->container->read(unreadCountsProvider)->state().voicemail == 2; }));
    EXPECT_EQ(app->container->read(voicemailUnreadProvider), 2);

    // Moving inside the group loads nothing more; leaving and coming back loads again.
    shell->showPage(at("/dialer"), new QWidget);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads(), 1);
    shell->showPage(at("/contacts"), new QWidget);
    EXPECT_FALSE(shell->summaryLoader());
    shell->showPage(at("/voicemail"), new QWidget);
    ASSERT_TRUE(waitUntil([&] { return loads() == 2; }));

    // A message hidden for deletion leaves the count at once.
    const VoicemailMessage first = voicemail()->state().list->items.first();
    voicemail()->remove(first);
    EXPECT_EQ(app->container->read(unreadCountsProvider)->state().voicemail, 1);
}

TEST_F(VoicemailScreenTest, ALoaderGoneBeforeItsTurnLoadsNothing)
{
    app->signIn();
    QWidget host;
    delete new CallsSummaryLoader(*app->container, &host);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(voicemailRequests("GET").isEmpty());
}
