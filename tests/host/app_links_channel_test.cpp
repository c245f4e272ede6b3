/*
 * Plays host and library over one in-process hub to check that links arriving before the library
 * is ready are not lost. They go in through deliver(), wait in a bounded list until the library
 * end invokes "listen", and then come back as "link" calls.
 */
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "channels/method_channel.h"
#include "host/app_links_channel.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;

TEST(AppLinksChannel, HoldsLinksUntilTheLibraryListensThenPassesThemOn)
{
    ChannelHub hub;
    QObject owner;
    auto *service = new AppLinksChannel(hub.hostEnd(), &owner);
    // More links than it keeps arrive before the library runs: the newest are kept.
    for (int i = 0; i < AppLinksChannel::maxHeldLinks + 2; ++i)
        service->deliver(QStringLiteral("halvestra://pair?p=%1").arg(i));
    EXPECT_EQ(service->held().size(), AppLinksChannel::maxHeldLinks);

    MethodChannel library(QString::fromLatin1(appLinksChannelName), hub.libraryEnd());
    QStringList received;
    // The handler has to be in place before "listen" is invoked, because that call releases the
    // held links.
    library.setMethodCallHandler([&](const MethodCall &call, MethodReply reply) {
        reply.success();
        if (call.method == u"link")
            received << call.argumentMap().value(QStringLiteral("link")).toString();
    });
    EXPECT_EQ(runSync(library.invokeMethod(QStringLiteral("listen"))), QVariant());
    ASSERT_TRUE(waitUntil([&] { return received.size() == AppLinksChannel::maxHeldLinks; }));
    // Numbers 0 to maxHeldLinks + 1 went in, so the two oldest, p=0 and p=1, were dropped and p=2
    // leads.
    EXPECT_EQ(received.first(), QStringLiteral("halvestra://pair?p=2"));
    EXPECT_TRUE(service->held().isEmpty());

    // Once it listens, a link goes straight through.
    service->deliver(QStringLiteral("halvestra://pair?p=late"));
    ASSERT_TRUE(waitUntil([&] { return received.size() == AppLinksChannel::maxHeldLinks + 1; }));
    EXPECT_EQ(received.last(), QStringLiteral("halvestra://pair?p=late"));
}
