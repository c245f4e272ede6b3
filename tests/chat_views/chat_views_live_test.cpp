// The chat views that read live state, over the real chat providers signed in to the fake PBX
// on pinned loopback TLS.
#include "app/screens/chat/chat_offline_banner.h"
#include "app/screens/chat/collaboration_link_unavailable_view.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/account_fixture/usable_chat.h"
#include "support/fake_pbx/fake_pbx_chat_stream.h"
#include "support/wait_until.h"

#include <QAccessible>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

class LiveChatViewsTest : public ::testing::Test
{
protected:
    // Signing in comes before waiting for the chat, which is built on the signed-in app. If the
    // assertion fails here, the test body is not run.
    void SetUp() override
    {
        window.resize(600, 700);
        setPbxTheme(&window, PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
        app.signIn();
        ASSERT_TRUE(usable.ready());
    }
    ChatController *chat() { return app.container->read(chatControllerProvider); }
    // Collects the PbxText widgets below the view at any depth, so a test can look for a sentence
    // without knowing the layout.
    QStringList textsOf(QWidget *view) const
    {
        QStringList out;
        for (PbxText *text : view->findChildren<PbxText *>())
            out << text->text();
        return out;
    }

    // Drives the real link controller from ready to unavailable with the given refusal, then
    // builds the view from the resulting state. The failed assertions here return from this helper
    // only, so callers put nothing after it.
    void expectUnavailableView(const ApiException &refusal, LinkFailure failure,
                               const QString &body)
    {
        CollaborationLinkController *link = app.container->read(collaborationLinkProvider);
        // The refusal is reported against a link that has finished becoming ready, so start-up
        // cannot overwrite the state afterwards.
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<LinkReady>(link->state()); }));
        link->reportRefused(refusal);
        // Read with no wait, so the state must change within reportRefused itself. The pointer
        // looks into the controller's state and holds only while that state is not replaced; no
        // events are processed before the view is built.
        const auto *unavailable = std::get_if<LinkUnavailable>(&link->state());
        ASSERT_NE(unavailable, nullptr);
        EXPECT_EQ(unavailable->failure, failure);
        CollaborationLinkUnavailableView view(*unavailable, &window);
        const QStringList texts = textsOf(&view);
        EXPECT_TRUE(texts.contains(QStringLiteral("Chat and files are unavailable")))
            << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(body)) << texts.join(u'|').toStdString();
    }

    // The order matters: the chat is built from the app, and the stream from the app's PBX and
    // that chat. Destruction runs backwards, so the window goes first and the app last.
    SignedInApp app;
    UsableChat usable{app};
    FakePbxChatStream stream{app.pbx, usable.chat};
    QWidget window;
};

} // namespace

TEST_F(LiveChatViewsTest, TheOfflineBannerFollowsOnlyTheLink)
{
    ChatOfflineBanner banner(*app.container, &window);
    window.show();
    // All three are needed before counting starts: the PBX sees one open stream, the link is live
    // and the first load is done. Otherwise changes from start-up would land in the spy.
    ASSERT_TRUE(waitUntil([&] {
        return stream.openStreams() == 1 && chat()->state().link == ChatLink::live &&
               chat()->state().loaded;
    }));
    EXPECT_FALSE(banner.isVisible());
    QSignalSpy follows(&banner, &ChatOfflineBanner::offlineChanged);

    // The conversation list changes many times; the banner is not rebuilt for any of it.
    const QString anna = usable.chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"));
    const QString x = usable.chat.addConversation(QStringLiteral("direct"), {anna});
    for (int i = 0; i < 3; ++i)
        usable.chat.addMessage(x, anna, QStringLiteral("message %1").arg(i));
    // Waiting for "message 2", the last of messages 0 to 2, makes sure the list has really changed
    // before the banner is checked for silence.
    ASSERT_TRUE(waitUntil([&] {
        const auto c = chat()->state().byId(x);
        return c && c->lastMessage && c->lastMessage->preview == u"message 2";
    }));
    EXPECT_EQ(follows.size(), 0);
    EXPECT_FALSE(banner.isVisible());

    // The PBX cuts the stream: the banner shows and reads as a live region.
    stream.cut();
    ASSERT_TRUE(waitUntil([&] { return banner.isVisible(); }));
    // One signal for the cut, none for the list changes before it.
    EXPECT_EQ(follows.size(), 1);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&banner);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Notification);
    EXPECT_EQ(node->text(QAccessible::Name),
              QStringLiteral("No connection to the PBX. Messages will be sent when it returns."));

    // It takes the stream back after the back-off: the banner goes at once.
    app.clock->advance(30s);
    // The wait is on the controller's link, not on the banner, so the next check proves that the
    // banner is hidden by the time the link reads live.
    ASSERT_TRUE(waitUntil([&] { return chat()->state().link == ChatLink::live; }));
    EXPECT_FALSE(banner.isVisible());
    // One signal for going offline and one for coming back.
    EXPECT_EQ(follows.size(), 2);
}

// The refusal turns the ready link unavailable; the view says why from that state.
TEST_F(LiveChatViewsTest, ARejectedPinIsAChangedCertificate)
{
    expectUnavailableView(ApiException::certificateRejected(), LinkFailure::certificateChanged,
                          lookupAppLocalizations(u"en").onDevice().collabLinkCertificateChanged());
}

TEST_F(LiveChatViewsTest, ARefusedPlainLinkHasNoCertificate)
{
    // A 403 with this code ends as a missing certificate, while the rejected pin above ends as a
    // changed one; each has its own sentence.
    expectUnavailableView(
        ApiException(403, QStringLiteral("COLLABORATION_INSECURE_TRANSPORT"), "plain"),
        LinkFailure::noCertificate,
        lookupAppLocalizations(u"en").onDevice().collabLinkNoCertificate());
}
