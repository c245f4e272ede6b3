/*
 * Checks both directions of the desktop update channel. The table tests feed method names and
 * loosely typed arguments straight to the parser and compare the resulting event, or the lack of
 * one. The fixture joins a real updater to a scripted host over one in-memory hub: updater
 * operations arrive at the host's handler, which records and answers them, while calls made by the
 * host come out of the updater as signals. Malformed input therefore gets tested twice, as an
 * exception from the parser and as an error reply across the channel.
 */
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "features/desktop/desktop_update_event.h"
#include "features/desktop/mac_desktop_updater.h"
#include "runtime/format_exception.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

struct EventCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char *name;
    const char *method;
    QVariant arguments;
    // Empty when the parser should not recognise the method, which differs from recognising it and
    // failing on its arguments.
    std::optional<DesktopUpdateEvent> event;
};

class EventTable : public ::testing::TestWithParam<EventCase>
{};

TEST_P(EventTable, Parses)
{
    EXPECT_EQ(parseDesktopUpdateEvent(QString::fromLatin1(GetParam().method), GetParam().arguments),
              GetParam().event);
}

// A key given twice keeps its last value, since insert overwrites.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap made;
    for (const auto &[key, value] : entries)
        made.insert(key, value);
    return made;
}

// Unusable numbers are tolerated: a sizeBytes of -1 or the text "12" gives no size, while 0 stays
// a real size of 0. In progress, a received of -4 becomes 0 and an expected of true becomes
// unknown. The 5'000'000'000 case is beyond 32 bits, so a narrowed size would fail it.
const EventCase eventCases[] = {
    {"Checking", "checking", {}, DesktopUpdateChecking{}},
    {"Found", "found",
     map({{QStringLiteral("version"), QStringLiteral("2.0.0")},
          {QStringLiteral("notes"), QStringLiteral("- a")},
          {QStringLiteral("sizeBytes"), qint64(5'000'000'000)}}),
     DesktopUpdateFound{{QStringLiteral("2.0.0"), QStringLiteral("- a"), 5'000'000'000}}},
    {"FoundSizeZero", "found", map({{QStringLiteral("sizeBytes"), 0}}),
     DesktopUpdateFound{{QString(), QString(), 0}}},
    {"FoundNegativeSize", "found", map({{QStringLiteral("sizeBytes"), -1}}),
     DesktopUpdateFound{{QString(), QString(), std::nullopt}}},
    {"FoundTextSize", "found", map({{QStringLiteral("sizeBytes"), QStringLiteral("12")}}),
     DesktopUpdateFound{{QString(), QString(), std::nullopt}}},
    {"FoundWithoutMap", "found", QStringLiteral("x"), DesktopUpdateFound{}},
    {"NotFound", "notFound", {}, DesktopUpdateNotFound{}},
    {"DownloadStarted", "downloadStarted", {}, DesktopUpdateDownloadStarted{}},
    {"ProgressBoth", "progress",
     map({{QStringLiteral("received"), 10}, {QStringLiteral("expected"), qint64(20)}}),
     DesktopUpdateProgress{10, 20}},
    {"ProgressReceivedOnly", "progress", map({{QStringLiteral("received"), 10}}),
     DesktopUpdateProgress{10, std::nullopt}},
    {"ProgressBadValues", "progress",
     map({{QStringLiteral("received"), -4}, {QStringLiteral("expected"), true}}),
     DesktopUpdateProgress{0, std::nullopt}},
    {"Ready", "ready", {}, DesktopUpdateReady{}},
    {"Installing", "installing", {}, DesktopUpdateInstalling{}},
    {"FailedNetwork", "failed", map({{QStringLiteral("kind"), QStringLiteral("network")}}),
     DesktopUpdateFailed{DesktopUpdateFailure::network}},
    {"FailedSignature", "failed", map({{QStringLiteral("kind"), QStringLiteral("signature")}}),
     DesktopUpdateFailed{DesktopUpdateFailure::signature}},
    {"FailedUnknownKind", "failed", map({{QStringLiteral("kind"), QStringLiteral("disk")}}),
     DesktopUpdateFailed{DesktopUpdateFailure::other}},
    {"FailedNoKind", "failed", {}, DesktopUpdateFailed{DesktopUpdateFailure::other}},
    {"Dismissed", "dismissed", {}, DesktopUpdateDismissed{}},
    {"Unknown", "restart", {}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(UpdateEvents, EventTable, ::testing::ValuesIn(eventCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Unlike a bad size, a version or notes of the wrong type rejects the whole event.
TEST(UpdateEvents, FoundWithVersionOrNotesNotTextFails)
{
    EXPECT_THROW(
        parseDesktopUpdateEvent(QStringLiteral("found"), map({{QStringLiteral("version"), 2}})),
        FormatException);
    EXPECT_THROW(
        parseDesktopUpdateEvent(QStringLiteral("found"), map({{QStringLiteral("notes"), false}})),
        FormatException);
}

// The library's channel updater against a scripted host end.
class ChannelUpdater : public ::testing::Test
{
protected:
    // Declared first because host and updater are both built from its ends; members are destroyed
    // in reverse, so it also outlives them.
    ChannelHub hub;
    MethodChannel host{QString::fromLatin1(updatesChannelName), hub.hostEnd()};
    QList<MethodCall> received;
    MacDesktopUpdater updater{hub.libraryEnd()};

    void SetUp() override
    {
        host.setMethodCallHandler([this](const MethodCall &call, MethodReply reply) {
            // Recorded before the reply, so a refused start still shows up in the list.
            received.append(call);
            if (call.method == QLatin1String("start"))
                reply.error(QStringLiteral("start"), QStringLiteral("no framework"));
            else
                reply.success();
        });
    }
};

TEST_F(ChannelUpdater, EachOperationIsOneCall)
{
    // The host answers start with an error, which has to surface as an exception from the awaited
    // operation.
    EXPECT_THROW(runSync(updater.start(QStringLiteral("https://d.example/f.xml"))),
                 PlatformException);
    runSync(updater.check(true));
    runSync(updater.download());
    runSync(updater.cancel());
    runSync(updater.installAndRelaunch());
    QStringList methods;
    for (const MethodCall &call : received)
        methods.append(call.method);
    // The order matters as well as the names; installAndRelaunch travels as "relaunch".
    EXPECT_EQ(methods, (QStringList{QStringLiteral("start"), QStringLiteral("check"),
                                    QStringLiteral("download"), QStringLiteral("cancel"),
                                    QStringLiteral("relaunch")}));
    EXPECT_EQ(received.at(0).argumentMap().value(QStringLiteral("feedUrl")),
              QStringLiteral("https://d.example/f.xml"));
    EXPECT_EQ(received.at(1).argumentMap().value(QStringLiteral("userInitiated")), true);
}

TEST_F(ChannelUpdater, HostCallsBecomeEventsAndAreAnswered)
{
    QSignalSpy events(&updater, &DesktopUpdater::updateEvent);
    auto call = [&](const QString &method, const QVariant &arguments) {
        // Stays empty unless a reply arrives, so comparing it with a null QVariant proves that the
        // host got an answer.
        std::optional<QVariant> answer;
        // Kept in a named variable because the coroutine uses the lambda's captures until runSync
        // has finished it.
        auto task = [&]() -> QCoro::Task<void> {
            auto sent = host.invokeMethod(method, arguments);
            answer = co_await std::move(sent);
        };
        runSync(task());
        return answer;
    };
    EXPECT_EQ(call(QStringLiteral("checking"), {}), QVariant());
    // An unknown method is still answered with null rather than an error, but emits nothing.
    EXPECT_EQ(call(QStringLiteral("unknown"), {}), QVariant());
    EXPECT_THROW(call(QStringLiteral("found"), map({{QStringLiteral("version"), 1}})),
                 PlatformException);
    // Three calls were made, yet only "checking" may emit. The assertion stops the test here,
    // before at(0) could read an empty list.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).at(0).value<DesktopUpdateEvent>(),
              DesktopUpdateEvent(DesktopUpdateChecking{}));
}

} // namespace
