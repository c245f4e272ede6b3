/*
 * Drives the updater from feed to installer start and checks its events, the file on disk and the
 * recorded system calls. The first test follows a full run, and a table of refusals then changes
 * the server, feed or settings and expects a reported failure, no file and no start. Other tests
 * cover cancelling, a refused feed address and an oversized feed. The last ones compare what a
 * background check and a user check report.
 */
#include "updater_fixture.h"

#include "updates/update_error.h"

#include <QPointer>
#include <QTcpSocket>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

TEST_F(WindowsUpdaterTest, FindsDownloadsVerifiesAndStartsWithTheFourSwitches)
{
    // The package's rest is sent only once its first piece is written: a transfer that arrives
    // whole in one read on a busy machine would say nothing of writing piece by piece.
    QPointer<QTcpSocket> connection;
    // Sends 5,000 bytes as one chunk and leaves the body unfinished, so the transfer cannot end
    // until the test writes the rest.
    HttpResponse firstPiece;
    firstPiece.mode = HttpResponse::Mode::chunked;
    firstPiece.chunks = {package.left(5000)};
    firstPiece.keepOpen = true;
    // The guarded pointer becomes null if the socket is deleted, which the check before the write
    // would catch.
    firstPiece.opened = [&connection](QTcpSocket *socket) { connection = socket; };
    servePackage(firstPiece);

    findOffer();
    EXPECT_EQ(std::get<DesktopUpdateFound>(events.last()).offer,
              (DesktopUpdateOffer{QStringLiteral("2.0.0"), QString(), package.size()}));
    // Returns while the package is still arriving; progress and the end come as events.
    runSync(updater->download());
    ASSERT_TRUE(waitFor<DesktopUpdateProgress>());
    ASSERT_NE(connection, nullptr);
    const QByteArray rest = package.mid(5000);
    // Chunked framing by hand: the size in hex, the data, then a chunk of size 0 that ends the
    // body. 300,009 bytes less 5,000 leaves 295,009, written as 48061.
    connection->write(QByteArray::number(rest.size(), 16) + "\r\n" + rest + "\r\n0\r\n\r\n");
    ASSERT_TRUE(waitFor<DesktopUpdateReady>());
    // Ready is last, so the event before it must be the progress that reached the full size.
    const auto last = std::get<DesktopUpdateProgress>(events.at(events.size() - 2));
    EXPECT_EQ(last, (DesktopUpdateProgress{package.size(), package.size()}));
    EXPECT_GT(count<DesktopUpdateProgress>(), 1) << "written piece by piece";
    EXPECT_TRUE(QFileInfo::exists(downloadedFile()));

    // A verified installer waits: no check and no download until it starts.
    server.clearRequests();
    runSync(updater->check(true));
    runSync(updater->download());
    EXPECT_TRUE(server.requests().isEmpty());

    runSync(updater->installAndRelaunch());
    EXPECT_EQ(system->startedPath, downloadedFile());
    EXPECT_EQ(system->startedArguments,
              (QStringList{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                           QStringLiteral("/NORESTART"), QStringLiteral("/HALVESTRAUPDATE=1")}));
    EXPECT_TRUE(system->exited);
}

TEST_F(WindowsUpdaterTest, AFailedStartReleasesTheLockAndPassesTheErrorOn)
{
    findOffer();
    downloadOffer();
    // The log is shared with the updater's system object, so the failure can be set after the
    // updater was built.
    system->startFailure = QStringLiteral("Cannot start installer (2)");
    EXPECT_THROW(runSync(updater->installAndRelaunch()), UpdateError);
    // The app keeps running after a failed start, so the lock must not stay held. The installer is
    // given up as well: a second attempt throws again.
    EXPECT_FALSE(system->locked);
    EXPECT_FALSE(system->exited);
    EXPECT_THROW(runSync(updater->installAndRelaunch()), UpdateError) << "No verified installer";
}

TEST_F(WindowsUpdaterTest, InstallWithoutVerifiedInstallerFails)
{
    try {
        runSync(updater->installAndRelaunch());
        ADD_FAILURE();
    } catch (const UpdateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No verified installer"));
    }
}

// What the server or the feed does wrong, and the failure the user is told.
struct Refusal
{
    const char *name;
    // Runs after SetUp and before the feed is read, so it may replace routes or the whole updater.
    std::function<void(WindowsUpdaterTest &)> arrange;
    DesktopUpdateFailure failure;
};

// The fixture is already a test class, so only the parameter interface is added.
class Refusals : public WindowsUpdaterTest, public ::testing::WithParamInterface<Refusal>
{};

TEST_P(Refusals, StartNothingAndLeaveNoFile)
{
    GetParam().arrange(*this);
    // The offer is found in each case, even with a foreign key or none: signatures are not judged
    // until the download.
    findOffer();
    downloadOffer();
    ASSERT_TRUE(std::holds_alternative<DesktopUpdateFailed>(events.last()));
    EXPECT_EQ(std::get<DesktopUpdateFailed>(events.last()).failure, GetParam().failure);
    EXPECT_FALSE(QFileInfo::exists(downloadedFile()));
    EXPECT_FALSE(system->locked);
    EXPECT_THROW(runSync(updater->installAndRelaunch()), UpdateError);
    // The calls may hold a lock and a release, but no start.
    EXPECT_FALSE(system->calls.contains(QStringLiteral("start")));
}

HttpResponse bytes(const QByteArray &body)
{
    return HttpResponse::bytes(body, "application/octet-stream");
}

const Refusal refusals[] = {
    {"OneByteChanged",
     [](WindowsUpdaterTest &t) {
         QByteArray changed = t.package;
         // The size stays the same, so only the signature can tell the difference.
         changed[1000] = 'q';
         t.servePackage(bytes(changed));
     },
     DesktopUpdateFailure::signature},
    {"OlderSignedPackageUnderNewerBuild",
     [](WindowsUpdaterTest &t) {
         // The package and its signature are genuine, but were published for build 15.
         const FeedItem old = t.signedItem(15, QStringLiteral("1.5.0"), t.package);
         // Keeps build 20, version 2.0.0 and the address but takes both signatures from build 15.
         // The bytes are the same, so what disagrees is the build and version that were signed.
         FeedItem passedOff = t.item;
         passedOff.signature = old.signature;
         passedOff.manifestSignature = old.manifestSignature;
         t.serveFeed({passedOff});
     },
     DesktopUpdateFailure::signature},
    {"ForeignKey",
     [](WindowsUpdaterTest &t) {
         // The signatures are valid in themselves, but not for the key the updater was given.
         const SigningKey foreign = SigningKey::generate();
         t.serveFeed({FeedItem::signedBy(foreign, QStringLiteral("windows"),
                                         QStringLiteral("Halvestra-%1-x64.exe"), 20,
                                         QStringLiteral("2.0.0"), t.package)});
     },
     DesktopUpdateFailure::signature},
    {"OneByteOver", [](WindowsUpdaterTest &t) { t.servePackage(bytes(t.package + "x")); },
     DesktopUpdateFailure::signature},
    {"ShortBody", [](WindowsUpdaterTest &t) { t.servePackage(bytes(t.package.chopped(1))); },
     DesktopUpdateFailure::signature},
    {"NotFound", [](WindowsUpdaterTest &t) { t.servePackage(HttpResponse::notFound()); },
     DesktopUpdateFailure::network},
    {"RedirectToHttp",
     [](WindowsUpdaterTest &t) {
         HttpResponse redirect = HttpResponse::bytes({}, "text/plain");
         redirect.status = 302;
         // Leads from the TLS server to a plain HTTP address, and is told to the user as a network
         // failure rather than a signature one.
         t.servePackage(redirect.withHeader("location", "http://127.0.0.1:1/p.exe"));
     },
     DesktopUpdateFailure::network},
    {"NoKeySet",
     [](WindowsUpdaterTest &t) {
         auto without = t.setup();
         // An empty key must refuse the package, not turn the check off.
         without.settings.publicKey.clear();
         t.makeUpdater(without);
     },
     DesktopUpdateFailure::signature},
    {"StallPastTheGap",
     [](WindowsUpdaterTest &t) {
         HttpResponse stalled;
         stalled.mode = HttpResponse::Mode::chunked;
         stalled.chunks = {t.package.left(1000)};
         stalled.keepOpen = true;
         t.servePackage(stalled);
         // After 1,000 bytes the server goes silent. The default gap of 45 seconds is longer than
         // the 20 seconds downloadOffer() waits, so a gap of 300 ms is needed to see the failure.
         t.makeUpdater(t.setup(300ms));
     },
     DesktopUpdateFailure::network},
};

INSTANTIATE_TEST_SUITE_P(WindowsUpdater, Refusals, ::testing::ValuesIn(refusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowsUpdaterTest, CancelDuringTheDownloadDismissesAndLeavesNoFile)
{
    HttpResponse held;
    held.mode = HttpResponse::Mode::chunked;
    held.chunks = {package.left(5000)};
    // The open body keeps the download running, so cancel() cannot come too late.
    held.keepOpen = true;
    servePackage(held);
    findOffer();
    runSync(updater->download());
    ASSERT_TRUE(waitFor<DesktopUpdateProgress>());
    runSync(updater->cancel());
    ASSERT_TRUE(waitFor<DesktopUpdateDismissed>());
    // Cancelling is the user's own choice and is told as dismissed, not as a failure.
    EXPECT_EQ(count<DesktopUpdateFailed>(), 0);
    EXPECT_FALSE(QFileInfo::exists(downloadedFile()));
    server.closeAllConnections();
}

TEST_F(WindowsUpdaterTest, PlainHttpFeedIsRefusedAndAUserCheckThenFails)
{
    try {
        runSync(updater->start(QStringLiteral("http://127.0.0.1/desktop/windows/appcast.xml")));
        ADD_FAILURE();
    } catch (const UpdateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invalid feed"));
    }
    // With no feed accepted, a background check stays silent, while a user check must answer and
    // reports a network failure. Neither sends a request.
    runSync(updater->check(false));
    EXPECT_TRUE(events.isEmpty());
    runSync(updater->check(true));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0), DesktopUpdateEvent(DesktopUpdateFailed{DesktopUpdateFailure::network}));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WindowsUpdaterTest, FeedOverOneMebibyteFailsOnlyAUserCheck)
{
    // Spaces after the root element are valid XML, so the size alone is at fault: the added
    // mebibyte puts the feed over the limit by the length of the document.
    const QByteArray huge = appcastDocument({item}, feedUrl()) + QByteArray(1'048'576, ' ');
    server.route("GET", feedPath,
                 [huge](const HttpRequest &) { return HttpResponse::bytes(huge, "text/xml"); });
    runSync(updater->start(feedUrl()));
    // The request comes from start() itself, which begins a background check before the user asks
    // for one.
    ASSERT_TRUE(waitUntil([this] { return !server.requests().isEmpty(); }));
    runSync(updater->check(true));
    ASSERT_TRUE(waitFor<DesktopUpdateFailed>());
    EXPECT_EQ(events.size(), 1) << "the background check that ran first said nothing";
}

TEST_F(WindowsUpdaterTest, BackgroundCheckWithdrawsAKnownOfferOnly)
{
    serveFeed({});
    runSync(updater->start(feedUrl()));
    runSync(updater->check(true));
    ASSERT_TRUE(waitFor<DesktopUpdateNotFound>());
    events.clear();
    runSync(updater->check(false));
    // The first request served both the check begun by start() and the user's; the second is this
    // background check.
    ASSERT_TRUE(waitUntil([this] { return server.requests().size() == 2; }));
    // Waits the full 500 ms when all is well, since silence can only be shown by time passing.
    EXPECT_FALSE(waitUntil([this] { return !events.isEmpty(); }, 500ms))
        << "a background check that finds nothing says nothing";
    serveFeed({item});
    runSync(updater->check(false));
    ASSERT_TRUE(waitFor<DesktopUpdateFound>());
    // An offer is known now, so an empty feed has to be reported even by a background check, or
    // the user would keep seeing an update that is gone.
    serveFeed({});
    runSync(updater->check(false));
    ASSERT_TRUE(waitFor<DesktopUpdateNotFound>()) << "the known offer is withdrawn";
}

TEST_F(WindowsUpdaterTest, UserCheckDuringBackgroundCheckReportsItsOutcome)
{
    serveFeed({});
    runSync(updater->start(feedUrl()));
    // Asked while the check from start() is still under way: it joins that check instead of
    // sending a second request, and the outcome is then reported although a background check began
    // it.
    runSync(updater->check(true));
    ASSERT_TRUE(waitFor<DesktopUpdateNotFound>());
    EXPECT_EQ(server.requestsTo(feedPath).size(), 1) << "one check served both";
}

} // namespace
