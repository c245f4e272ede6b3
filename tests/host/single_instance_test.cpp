/*
 * Runs a SingleInstance server and its clients in one process and watches the signals that come
 * out. Clients are either notifyRunning(), as a second start would use it, or a raw socket writing
 * the line protocol by hand, where "link" with a text and "reopen" are separate lines. The raw
 * form is used for input that is too long or never finished.
 */
#include "host/single_instance.h"
#include "support/wait_until.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// A second start is another process; here sockets of this process play it while the event loop
// serves the running instance.
struct Running
{
    // The order of the members counts: the socket path needs the folder, the instance needs the
    // path, and the spies need the instance. The spies are attached before a client connects, so
    // no signal is missed.
    QTemporaryDir dir;
    QString socket = dir.filePath("halvestra.socket");
    SingleInstance instance{socket};
    QSignalSpy reopens{&instance, &SingleInstance::reopenRequested};
    QSignalSpy links{&instance, &SingleInstance::linkReceived};
};

// Sends raw bytes as a client would and leaves the connection open.
std::unique_ptr<QLocalSocket> client(const QString &path, const QByteArray &bytes)
{
    // The caller must hold on to the returned socket, since destroying it closes the connection
    // and would hide whether the server dropped the client.
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    EXPECT_TRUE(socket->waitForConnected(1000));
    socket->write(bytes);
    socket->flush();
    return socket;
}

} // namespace

TEST(SingleInstance, NothingRunsNobodyAnswers)
{
    QTemporaryDir dir;
    EXPECT_FALSE(SingleInstance::notifyRunning(dir.filePath("none.socket"), {}));
}

TEST(SingleInstance, LinksArePassedOnAsTheyAreAndRaiseNothing)
{
    Running running;
    // The plus sign, the %2B and the accented letter would change if the link were decoded or
    // re-encoded on the way. The line break would split it in two if it were sent raw in a
    // protocol of lines.
    const QStringList links{QStringLiteral("halvestra://pair?p=a+b%2B/\u00e9\nsecond line"),
                            QStringLiteral("https://example.com/")};
    ASSERT_TRUE(SingleInstance::notifyRunning(running.socket, {true, links}));
    ASSERT_TRUE(waitUntil([&] { return running.links.count() == 2; }));
    EXPECT_EQ(running.links.at(0).at(0).toString(), links.at(0));
    EXPECT_EQ(running.links.at(1).at(0).toString(), links.at(1));
    EXPECT_EQ(running.reopens.count(), 0);
}

TEST(SingleInstance, ReopenAndQuietStarts)
{
    Running running;
    ASSERT_TRUE(SingleInstance::notifyRunning(running.socket, {false, {}}));
    ASSERT_TRUE(SingleInstance::notifyRunning(running.socket, {true, {}}));
    // The two starts differ only in their first field, and just one of them may ask for a reopen.
    ASSERT_TRUE(waitUntil([&] { return running.reopens.count() == 1; }));
    EXPECT_EQ(running.links.count(), 0);
}

TEST(SingleInstance, AnOverLongLineIsCutAndTheClientDropped)
{
    Running running;
    // The filler alone is as long as the limit, so with the text before it the line is sure to
    // exceed it.
    const QByteArray longLink =
        "halvestra://pair?p=" + QByteArray(SingleInstance::maxLineBytes, 'A');
    auto second = client(running.socket, "link " + longLink + "\nreopen\n");
    ASSERT_TRUE(waitUntil([&] { return running.links.count() == 1; }));
    const QString cut = running.links.at(0).at(0).toString();
    // The shortened link is still delivered; these bounds show that a good part was kept and that
    // some was cut.
    EXPECT_GT(cut.size(), 4096);
    EXPECT_LT(cut.size(), longLink.size());
    EXPECT_TRUE(waitUntil([&] { return second->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(running.reopens.count(), 0) << "nothing after the cut is read";
}

TEST(SingleInstance, AStalledClientIsDropped)
{
    Running running;
    // There is no line break at the end, so the server is left waiting for the rest of the line.
    auto stalled = client(running.socket, "link halvestra://pa");
    EXPECT_TRUE(waitUntil([&] { return stalled->state() == QLocalSocket::UnconnectedState; },
                          std::chrono::milliseconds(SingleInstance::stalledClientMs * 3)));
    // An unfinished line is thrown away with its client and not passed on as a shorter link.
    EXPECT_EQ(running.links.count(), 0);
    // The instance still serves the next start.
    auto next = client(running.socket, "reopen\n");
    EXPECT_TRUE(waitUntil([&] { return running.reopens.count() == 1; }));
}
