/*
 * Follows pairing links from a link source to the controller, which holds at most one pending
 * arrival: one to confirm or a rejected one. The controller tests replace the source through a
 * provider override and read the state as soon as a link is emitted. The native source is tested
 * over a channel hub, with the test playing the host end, and there the result has to be awaited.
 */
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "channels/method_channel.h"
#include "features/connect/pairing_link_controller.h"
#include "features/connect/pairing_link_source.h"
#include "features/host_channels/host_messenger.h"
#include "runtime/platform_capabilities.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Stands in for the platform's links. The tests read the controller's state as soon as open()
// returns, so they rely on the signal being handled directly and not queued.
class ScriptedLinkSource : public PairingLinkSource
{
public:
    void open(const QString &link) { Q_EMIT linkReceived(link); }
};

// Builds a valid link in which only the number varies, so that a test can tell arrivals apart. The
// number goes into the JSON text unescaped and must not hold quotes or backslashes. The token has
// to stay 43 characters long, or the payload is refused and the link counts as malformed.
QString linkFor(const QString &number)
{
    const QByteArray json =
        QStringLiteral(R"({"kind":"halvestra-pairing","v":2,"apiUrl":"pbx.example.com",)"
                       R"("number":"%1","token":"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ_-01234"})")
            .arg(number)
            .toUtf8();
    return "halvestra://pair?p=" +
           QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding));
}

struct LinkRun
{
    std::shared_ptr<ScriptedLinkSource> source = std::make_shared<ScriptedLinkSource>();
    // Declared after the source, so it is destroyed first, while the source is still held here.
    std::unique_ptr<ProviderContainer> container;
    PairingLinkController *links = nullptr;

    explicit LinkRun(AppOs os = AppOs::macos)
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            pairingLinkSourceProvider.overrideWithValue(source),
            platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{os})});
        // Read here so that the controller exists before a test opens a link; a Qt signal emitted
        // with no receiver connected is lost.
        links = container->read(pairingLinkProvider);
    }
};

} // namespace

TEST(PairingLinkController, ANewerLinkReplacesThePendingOne)
{
    LinkRun run;
    EXPECT_EQ(run.links->state(), nullptr);
    run.source->open(linkFor("101"));
    const PairingLinkArrivalPtr first = run.links->state();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind(), PairingLinkArrival::Kind::toConfirm);
    EXPECT_EQ(first->payload().number, "101");

    // The same code again is a new arrival, so the confirm page starts afresh.
    run.source->open(linkFor("101"));
    // This compares the arrivals themselves, not their payloads, which both hold number 101.
    EXPECT_NE(run.links->state(), first);

    // A malformed link replaces a pending confirmation with the rejected page.
    run.source->open(QStringLiteral("halvestra://pair?p=broken"));
    // Unlike two arrivals to confirm, rejected() compares equal from call to call, so it can be
    // used directly as the expected value.
    EXPECT_EQ(run.links->state(), PairingLinkArrival::rejected());
    EXPECT_EQ(run.links->state()->kind(), PairingLinkArrival::Kind::rejected);
    // A link of another kind changes nothing.
    run.source->open(QStringLiteral("https://example.com/"));
    EXPECT_EQ(run.links->state(), PairingLinkArrival::rejected());
}

TEST(PairingLinkController, DismissClearsOnlyTheCurrentArrival)
{
    LinkRun run;
    run.source->open(linkFor("101"));
    const PairingLinkArrivalPtr older = run.links->state();
    run.source->open(linkFor("102"));
    const PairingLinkArrivalPtr newer = run.links->state();
    // Attached after both links, so it counts only what dismiss() changes: 0 after the older
    // arrival, 1 after the current one, and still 1 after a null dismissal with nothing pending.
    QSignalSpy changes(run.links, &PairingLinkController::stateChanged);
    run.links->dismiss(older);
    EXPECT_EQ(run.links->state(), newer);
    EXPECT_EQ(changes.count(), 0);
    run.links->dismiss(newer);
    EXPECT_EQ(run.links->state(), nullptr);
    run.links->dismiss(nullptr);
    EXPECT_EQ(changes.count(), 1);
}

TEST(PairingLinkController, OnlyLinksTheUserMustSeeBringTheWindowForward)
{
    struct Case
    {
        AppOs os;
        QString link;
        int fronts;
    };
    // A valid link must be confirmed and a malformed one is shown as rejected, so both ask for the
    // window once. An ignored link does not, and on Android not even a valid link does.
    const Case cases[] = {{AppOs::macos, linkFor("101"), 1},
                          {AppOs::windows, QStringLiteral("halvestra://pair"), 1},
                          {AppOs::macos, QStringLiteral("https://example.com/"), 0},
                          {AppOs::android, linkFor("101"), 0}};
    for (const Case &c : cases) {
        LinkRun run(c.os);
        QSignalSpy fronts(run.links, &PairingLinkController::frontWanted);
        run.source->open(c.link);
        EXPECT_EQ(fronts.count(), c.fronts) << c.link.toStdString();
    }
}

// The library's side of the app-link channel against a host end that held two links.
TEST(NativePairingLinkSource, TakesTheHeldLinksOnceItListens)
{
    // Declared first so that it is destroyed last: the container below is given a pointer to its
    // library end.
    ChannelHub hub;
    MethodChannel host(QString::fromLatin1(appLinksChannelName), hub.hostEnd());
    int listens = 0;
    // Set before the controller is read, because that read is what leads to the "listen" call.
    // Other methods get a success reply too but are not counted and release no links.
    host.setMethodCallHandler([&](const MethodCall &call, MethodReply reply) {
        reply.success();
        if (call.method != u"listen")
            return;
        ++listens;
        for (const QString &number : {QStringLiteral("101"), QStringLiteral("102")})
            host.invokeMethodWithoutReply(QStringLiteral("link"),
                                          QVariantMap{{QStringLiteral("link"), linkFor(number)}});
        // Calls of another shape are answered and dropped.
        host.invokeMethodWithoutReply(QStringLiteral("link"), QVariantMap{{"link", 5}});
    });

    ProviderContainer container({hostMessengerProvider.overrideWithValue(&hub.libraryEnd()),
                                 platformCapabilitiesProvider.overrideWithValue({AppOs::macos})});
    PairingLinkController *links = container.read(pairingLinkProvider);
    // The first wait has to succeed before the second one runs, as that one dereferences the
    // state.
    ASSERT_TRUE(waitUntil([&] { return links->state() != nullptr; }));
    // Both arrive in order, the later one pending.
    ASSERT_TRUE(waitUntil([&] { return links->state()->payload().number == u"102"; }));
    EXPECT_EQ(listens, 1);
}

TEST(NativePairingLinkSource, WithoutAHostNoLinkComes)
{
    // Nothing is overridden, so there is no host messenger from the test; the controller must
    // still be created and start with nothing pending.
    ProviderContainer container;
    EXPECT_EQ(container.read(pairingLinkProvider)->state(), nullptr);
}
