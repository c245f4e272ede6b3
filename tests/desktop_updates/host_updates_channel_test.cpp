/*
 * Checks the host side of the updates channel by sending it commands from the library end of a hub
 * and calling its driver as an update framework would. Commands travel through the hub to the
 * channel, which calls the scripted framework; driver callbacks travel back as method calls that
 * the fixture collects. Commands are answered synchronously from the test's view, while events
 * arrive later and have to be waited for. Replies that a callback hands over are held by the
 * channel until a command uses them or a failure or dismissal drops them. A table at the end
 * covers how errors are sorted into failure kinds.
 */
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "host/updates_channel.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// A framework whose callbacks the test makes, recording what the channel asks of it.
struct ScriptedFramework final : UpdateFramework
{
    // Not owned, and null until a start succeeds, so tests call start() before they use it.
    UpdateDriver *driver = nullptr;
    // Asks the channel for the feed at the time of the call, which is how a later start can change
    // the answer without a new updater.
    std::function<std::optional<QString>()> feed;
    std::optional<QString> startFailure;
    bool checkPossible = true;
    // Points at the fixture's list, which has to outlive the framework.
    QStringList *log;

    explicit ScriptedFramework(QStringList *log)
        : log(log)
    {}
    std::optional<QString> start(UpdateDriver &d,
                                 std::function<std::optional<QString>()> f) override
    {
        // Logged before the failure check, so refused attempts count too. On a refusal the driver
        // and the feed stay unset.
        log->append(QStringLiteral("start"));
        if (startFailure)
            return startFailure;
        driver = &d;
        feed = std::move(f);
        return std::nullopt;
    }
    bool canCheckForUpdates() const override { return checkPossible; }
    void checkForUpdates() override { log->append(QStringLiteral("user check")); }
    void checkInBackground() override { log->append(QStringLiteral("background check")); }
};

class HostUpdatesChannel : public ::testing::Test
{
protected:
    QStringList log;
    ChannelHub hub;
    // The channel below takes ownership; this plain pointer is kept to steer the framework and is
    // valid as long as the channel lives. The order of the members matters: the log and the hub
    // are declared first, so they are destroyed after the channel that uses them.
    ScriptedFramework *framework = new ScriptedFramework(&log);
    UpdatesChannel channel{hub.hostEnd(), std::unique_ptr<UpdateFramework>(framework), nullptr};
    MethodChannel library{QString::fromLatin1(updatesChannelName), hub.libraryEnd()};
    QList<MethodCall> events;

    void SetUp() override
    {
        // Every event is recorded and answered with success at once.
        library.setMethodCallHandler([this](const MethodCall &call, MethodReply reply) {
            events.append(call);
            reply.success();
        });
    }

    QVariant command(const QString &method, const QVariant &arguments = {})
    {
        // Blocks until the reply is in. An error reply comes out of here as an exception, which
        // the tests for failed and unknown commands rely on.
        return runSync(library.invokeMethod(method, arguments));
    }
    void start(const QString &feed = QStringLiteral("https://d.example/desktop/macos/appcast.xml"))
    {
        command(QStringLiteral("start"), QVariantMap{{QStringLiteral("feedUrl"), feed}});
    }
    QStringList eventNames() const
    {
        QStringList names;
        for (const MethodCall &call : events)
            names.append(call.method);
        return names;
    }
};

TEST_F(HostUpdatesChannel, SecondStartReplacesTheFeedWithoutAnotherUpdater)
{
    start();
    start(QStringLiteral("https://d.example/other.xml"));
    EXPECT_EQ(log, QStringList{QStringLiteral("start")});
    // The framework still holds the function from the first start, yet it now returns the second
    // feed.
    EXPECT_EQ(framework->feed(), QStringLiteral("https://d.example/other.xml"));
    command(QStringLiteral("start"), QVariantMap{{QStringLiteral("feedUrl"), 5}});
    EXPECT_EQ(framework->feed(), std::nullopt) << "a feed that is not text falls back";
}

TEST_F(HostUpdatesChannel, FailedStartAnswersStartErrorAndCanBeTriedAgain)
{
    framework->startFailure = QStringLiteral("Invalid feed");
    try {
        start();
        ADD_FAILURE() << "start succeeded";
    } catch (const PlatformException &error) {
        // The code names the command that failed and the message is the framework's own text.
        EXPECT_EQ(error.code(), QStringLiteral("start"));
        EXPECT_EQ(error.message(), QStringLiteral("Invalid feed"));
    }
    // With no updater a user check reports a network failure; a background one nothing.
    command(QStringLiteral("check"), QVariantMap{{QStringLiteral("userInitiated"), false}});
    // Two checks are sent but one event is expected, and it belongs to this one.
    command(QStringLiteral("check"), QVariantMap{{QStringLiteral("userInitiated"), true}});
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events.at(0).method, QStringLiteral("failed"));
    EXPECT_EQ(events.at(0).argumentMap().value(QStringLiteral("kind")), QStringLiteral("network"));
    framework->startFailure.reset();
    start();
    // Two attempts reached the framework, so a failed start does not count as started.
    EXPECT_EQ(log.count(QStringLiteral("start")), 2);
}

TEST_F(HostUpdatesChannel, CheckKinds)
{
    start();
    // While the framework cannot check, a user check is still answered with null, but nothing
    // reaches the framework: the log below holds a single user check.
    framework->checkPossible = false;
    EXPECT_EQ(
        command(QStringLiteral("check"), QVariantMap{{QStringLiteral("userInitiated"), true}}),
        QVariant());
    framework->checkPossible = true;
    command(QStringLiteral("check"), QVariantMap{{QStringLiteral("userInitiated"), true}});
    // The number 1 is not taken for true, so this runs as a background check.
    command(QStringLiteral("check"), QVariantMap{{QStringLiteral("userInitiated"), 1}});
    EXPECT_EQ(log, (QStringList{QStringLiteral("start"), QStringLiteral("user check"),
                                QStringLiteral("background check")}));
}

TEST_F(HostUpdatesChannel, CommandsWithoutHeldRepliesDoNothingAndUnknownIsNotImplemented)
{
    start();
    // No callback has handed over a reply yet, so these three commands have nothing to call and
    // still succeed.
    EXPECT_EQ(command(QStringLiteral("download")), QVariant());
    EXPECT_EQ(command(QStringLiteral("relaunch")), QVariant());
    EXPECT_EQ(command(QStringLiteral("cancel")), QVariant());
    EXPECT_THROW(command(QStringLiteral("restart")), MissingPluginException);
}

TEST_F(HostUpdatesChannel, CallbacksBecomeEventsInOrderAfterTheCallback)
{
    start();
    UpdateDriver &driver = *framework->driver;
    QStringList choices;
    bool cancelled = false;
    driver.userCheckStarted();
    driver.updateFound({QStringLiteral("2.0.0"), std::nullopt, 0},
                       [&](UpdateChoice) { choices.append(QStringLiteral("found")); });
    driver.downloadInitiated([&] { cancelled = true; });
    // These bytes arrive before the total is known, so their progress event has no "expected"
    // entry.
    driver.receivedData(10);
    // Learning the total sends a progress event of its own, the second of the three.
    driver.expectedContentLength(100);
    // Each call brings only the new bytes and the channel adds them up: 10 + 30 = 40 of 100.
    driver.receivedData(30);
    // Nothing is sent from inside the callbacks.
    EXPECT_TRUE(events.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return events.size() == 6; }));
    EXPECT_EQ(eventNames(),
              (QStringList{QStringLiteral("checking"), QStringLiteral("found"),
                           QStringLiteral("downloadStarted"), QStringLiteral("progress"),
                           QStringLiteral("progress"), QStringLiteral("progress")}));
    const QVariantMap found = events.at(1).argumentMap();
    EXPECT_EQ(found.value(QStringLiteral("notes")), QString());
    EXPECT_EQ(found.value(QStringLiteral("sizeBytes")).toLongLong(), 0);
    EXPECT_FALSE(events.at(3).argumentMap().contains(QStringLiteral("expected")));
    EXPECT_EQ(events.at(5).argumentMap().value(QStringLiteral("received")).toLongLong(), 40);
    EXPECT_EQ(events.at(5).argumentMap().value(QStringLiteral("expected")).toLongLong(), 100);

    command(QStringLiteral("download"));
    command(QStringLiteral("download"));
    EXPECT_EQ(choices, QStringList{QStringLiteral("found")}) << "a held reply is used once";
    // Cancel calls the function handed over with downloadInitiated, separately from the choice
    // already used.
    command(QStringLiteral("cancel"));
    EXPECT_TRUE(cancelled);
}

TEST_F(HostUpdatesChannel, AfterFailedOrDismissedCommandsDoNothing)
{
    start();
    UpdateDriver &driver = *framework->driver;
    int answered = 0;
    driver.updateFound({QStringLiteral("2.0.0"), QStringLiteral("n"), 5},
                       [&](UpdateChoice) { ++answered; });
    driver.readyToInstall([&](UpdateChoice) { ++answered; });
    driver.downloadInitiated([&] { ++answered; });
    // The error drops all three held replies, so the three commands after it find nothing to call.
    driver.updaterError({QString::fromLatin1(updaterErrorDomain), signatureInvalid, {}});
    command(QStringLiteral("download"));
    command(QStringLiteral("relaunch"));
    command(QStringLiteral("cancel"));
    // A new reply is held after the error, to show that a dismissal drops it as well.
    driver.readyToInstall([&](UpdateChoice) { ++answered; });
    driver.dismissInstallation();
    command(QStringLiteral("relaunch"));
    EXPECT_EQ(answered, 0);
    // Dismissed is the last event sent, so once it is here the earlier ones are too.
    ASSERT_TRUE(waitUntil([&] { return eventNames().contains(QStringLiteral("dismissed")); }));
    // The three callbacks before the error take the places 0 to 2, which puts the failure at 3.
    EXPECT_EQ(events.at(3).argumentMap().value(QStringLiteral("kind")),
              QStringLiteral("signature"));
}

TEST(UpdateFailureKind, MapsDomainsAndCodes)
{
    const QString url = QString::fromLatin1(urlErrorDomain);
    const QString updater = QString::fromLatin1(updaterErrorDomain);
    const QString other = QStringLiteral("posix");
    // The third field is the domain of an underlying error. A URL error beneath makes the kind
    // "network" even where the outer error alone gives "other", as the two installFailed rows
    // show.
    const std::pair<UpdaterErrorInfo, const char *> cases[] = {
        {{url, 7, {}}, "network"},
        {{updater, feedUnreadable, {}}, "network"},
        {{updater, downloadFailed, {}}, "network"},
        {{updater, signatureInvalid, {}}, "signature"},
        {{updater, validationFailed, {}}, "signature"},
        {{updater, installFailed, {}}, "other"},
        {{updater, installFailed, url}, "network"},
        {{other, 1, url}, "network"},
        {{other, 1, other}, "other"},
        {{other, 1, {}}, "other"},
    };
    for (const auto &[error, kind] : cases)
        EXPECT_EQ(updateFailureKind(error), QString::fromLatin1(kind)) << error.code;
}

} // namespace
