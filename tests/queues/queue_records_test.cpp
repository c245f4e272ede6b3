/*
 * Pins down how PBX JSON becomes QueueWork and QueueToday, and how QueuesApi turns a QueueWork
 * into request bodies. The reader tests take one valid snapshot, change a field through with or
 * withFirst, and check the parsed result or expect FormatException. An unknown runtime status is
 * tolerated, while a missing required field or a wrong type in one item rejects the whole
 * snapshot. The body tests parse the snapshot first, because the expected versions they send come
 * from the work object.
 */
#include "features/queues/queue_work.h"
#include "features/queues/queues_api.h"
#include "runtime/format_exception.h"
#include "runtime/json/ordered_json.h"

#include "support/fake_pbx/fake_pbx_queues.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const QDateTime observed(QDate(2026, 3, 2), QTime(8, 50), Qt::UTC);

// Valid as it stands, so a test that changes one field knows what caused the outcome. It holds a
// dynamic queue that is logged in and a fixed one that is logged out, and leaves out
// waitingAvailable so that the default applies.
QJsonObject snapshot()
{
    return QJsonObject{
        {"stateVersion", 7.9},
        {"configurationVersion", "cfg-3"},
        {"runtimeStatus", "pending"},
        {"runtimeErrorCode", QJsonValue::Null},
        {"queues", QJsonArray{FakePbxQueues::queue("q-1", "Sales", "801", true),
                              FakePbxQueues::queue("q-2", "Support", "802", false, "fixed")}},
        {"waiting",
         QJsonArray{FakePbxQueues::caller("q-1", "600100200", observed.addSecs(-30), 1)}},
        {"pause", QJsonValue::Null},
        {"wrapUpUntil", QJsonValue::Null},
        {"pauseReasons", QJsonArray{FakePbxQueues::reason("r-1", "Lunch")}},
        {"observedAt", FakePbxQueues::wireTime(observed)},
    };
}

// Changes its own copy, so calls can be nested. Undefined takes the key out while Null keeps it
// with a null value, which are separate inputs for the reader.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Changes one key in the first element of a list; the list must not be empty, because element 0 is
// read and replaced.
QJsonObject withFirst(QJsonObject object, const QString &list, const QString &key,
                      const QJsonValue &value)
{
    QJsonArray items = object.value(list).toArray();
    // Qt's JSON types return values, not references into the parent, so the item must be put back
    // into the array and the array into the object.
    items.replace(0, with(items.at(0).toObject(), key, value));
    object.insert(list, items);
    return object;
}

} // namespace

TEST(QueueWorkReaderTest, ReadsTheSnapshot)
{
    const QueueWork work = QueueWork::fromJson(snapshot());
    // The snapshot sends 7.9: the fraction is cut off, where rounding would give 8.
    EXPECT_EQ(work.stateVersion, 7);
    EXPECT_EQ(work.configurationVersion, "cfg-3");
    EXPECT_EQ(work.runtimeStatus, QueueRuntimeStatus::pending);
    ASSERT_EQ(work.queues.size(), 2);
    EXPECT_FALSE(work.queues[0].fixed);
    EXPECT_TRUE(work.queues[1].fixed);
    // A fixed queue counts whatever its login says.
    EXPECT_EQ(work.activeQueues(), 2);
    ASSERT_EQ(work.waiting.size(), 1);
    EXPECT_EQ(work.waiting[0].enteredAt, observed.addSecs(-30));
    EXPECT_EQ(work.waiting[0].callerNumber, QString("600100200"));
    EXPECT_FALSE(work.pause);
    EXPECT_TRUE(work.waitingAvailable);
    EXPECT_EQ(work.observedAt, observed);
    // QDateTime equality compares the moment only, so a local time for the same moment would pass
    // the line above.
    EXPECT_EQ(work.observedAt.timeSpec(), Qt::UTC);
}

// The status is read leniently: an absent, null, numeric or unknown value becomes unverifiable and
// the rest of the snapshot is still accepted.
TEST(QueueWorkReaderTest, RuntimeStatusAbsentOrUnknownIsUnverifiable)
{
    const std::vector<std::pair<QJsonValue, QueueRuntimeStatus>> cases{
        {QJsonValue::Undefined, QueueRuntimeStatus::unverifiable},
        {QJsonValue::Null, QueueRuntimeStatus::unverifiable},
        {"activated", QueueRuntimeStatus::unverifiable},
        {42, QueueRuntimeStatus::unverifiable},
        {"not-projected", QueueRuntimeStatus::notProjected},
        {"waiting-for-activation", QueueRuntimeStatus::waitingForActivation},
        {"confirmed", QueueRuntimeStatus::confirmed},
        {"unavailable", QueueRuntimeStatus::unavailable},
        {"failed", QueueRuntimeStatus::failed},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(QueueWork::fromJson(with(snapshot(), "runtimeStatus", value)).runtimeStatus,
                  expected)
            << value.toVariant().toString().toStdString();
}

// Absent and null both count as available. A wrong type is not read as either answer: the text
// "yes" makes the reader throw, as OneBadItemFailsTheWholeSnapshot shows.
TEST(QueueWorkReaderTest, WaitingAvailableOnlyFalseWhenSaidSo)
{
    EXPECT_TRUE(QueueWork::fromJson(with(snapshot(), "waitingAvailable", QJsonValue::Undefined))
                    .waitingAvailable);
    EXPECT_TRUE(QueueWork::fromJson(with(snapshot(), "waitingAvailable", QJsonValue::Null))
                    .waitingAvailable);
    const QueueWork hidden = QueueWork::fromJson(with(snapshot(), "waitingAvailable", false));
    EXPECT_FALSE(hidden.waitingAvailable);
    EXPECT_EQ(hidden.waiting.size(), 1); // kept, but not to be shown
}

// The comparison is exact, so "Fixed" with a capital is not fixed, and a missing or null mode is
// no error.
TEST(QueueWorkReaderTest, OnlyTheModeFixedIsFixed)
{
    const std::vector<std::pair<QJsonValue, bool>> cases{{"fixed", true},
                                                         {"dynamic", false},
                                                         {"Fixed", false},
                                                         {QJsonValue::Undefined, false},
                                                         {QJsonValue::Null, false}};
    for (const auto &[mode, fixed] : cases) {
        const QueueWork work = QueueWork::fromJson(withFirst(snapshot(), "queues", "mode", mode));
        EXPECT_EQ(work.queues[0].fixed, fixed) << mode.toVariant().toString().toStdString();
    }
    // Fixed and logged out still counts as active.
    const QueueWork fixedOut = QueueWork::fromJson(
        withFirst(withFirst(snapshot(), "queues", "mode", "fixed"), "queues", "loggedIn", false));
    // Both queues are now fixed and logged out, so the count of 2 comes from the mode alone.
    EXPECT_EQ(fixedOut.activeQueues(), 2);
}

// A null number is valid data: the entry stays with an empty optional, so the number of waiting
// callers remains right.
TEST(QueueWorkReaderTest, CallerWithoutNumberIsKept)
{
    const QueueWork work =
        QueueWork::fromJson(withFirst(snapshot(), "waiting", "callerNumber", QJsonValue::Null));
    ASSERT_EQ(work.waiting.size(), 1);
    EXPECT_FALSE(work.waiting[0].callerNumber);
}

// A bad item is not skipped, so nobody gets a list that is silently too short. Each case spoils
// one field of the valid snapshot, which ties the exception to that field.
TEST(QueueWorkReaderTest, OneBadItemFailsTheWholeSnapshot)
{
    const std::vector<std::pair<const char *, QJsonObject>> cases{
        {"caller without enteredAt",
         withFirst(snapshot(), "waiting", "enteredAt", QJsonValue::Undefined)},
        {"caller with a bad time", withFirst(snapshot(), "waiting", "enteredAt", "yesterday")},
        {"queue without paused", withFirst(snapshot(), "queues", "paused", QJsonValue::Undefined)},
        {"paused not a boolean", withFirst(snapshot(), "queues", "paused", "no")},
        {"loggedIn missing", withFirst(snapshot(), "queues", "loggedIn", QJsonValue::Undefined)},
        {"reason without label", withFirst(snapshot(), "pauseReasons", "label", 3)},
        {"queue item not an object", with(snapshot(), "queues", QJsonArray{"q-1"})},
        {"stateVersion missing", with(snapshot(), "stateVersion", QJsonValue::Undefined)},
        {"configurationVersion a number", with(snapshot(), "configurationVersion", 3)},
        {"runtimeErrorCode a number", with(snapshot(), "runtimeErrorCode", 3)},
        {"observedAt missing", with(snapshot(), "observedAt", QJsonValue::Undefined)},
        {"waitingAvailable a text", with(snapshot(), "waitingAvailable", "yes")},
        {"pause a text", with(snapshot(), "pause", "lunch")},
    };
    for (const auto &[name, json] : cases)
        EXPECT_THROW(QueueWork::fromJson(json), FormatException) << name;
    EXPECT_THROW(QueueWork::fromJson(QJsonArray{}), FormatException);
}

// A pause object means a break is on even when its label and start are null, so code using those
// two must check them separately from pause.
TEST(QueueWorkReaderTest, ThePause)
{
    const QueueWork work = QueueWork::fromJson(with(snapshot(), "pause",
                                                    QJsonObject{{"reasonId", "r-1"},
                                                                {"reasonLabel", QJsonValue::Null},
                                                                {"since", QJsonValue::Null}}));
    ASSERT_TRUE(work.pause);
    EXPECT_FALSE(work.pause->reasonLabel);
    EXPECT_FALSE(work.pause->since);
}

TEST(QueueTodayReaderTest, CountersRequiredEvenWithoutSource)
{
    QJsonObject figures = FakePbxQueues::figures(4, 1, 3725, 2, 90);
    // Seconds are cut, not rounded: 931.7 becomes 931, not 932.
    figures.insert("averageTalkSeconds", 931.7);
    const QueueToday today = QueueToday::fromJson(figures);
    EXPECT_EQ(today.totalTalkSeconds, 3725);
    EXPECT_EQ(today.averageTalkSeconds, 931);
    EXPECT_TRUE(today.sourceAvailable);

    // The object is first read with its counters complete and the source off, which works, then
    // without pauseSeconds, which throws. An unavailable source does not make that counter
    // optional.
    figures.insert("sourceAvailable", false);
    EXPECT_FALSE(QueueToday::fromJson(figures).sourceAvailable);
    figures.remove("pauseSeconds");
    EXPECT_THROW(QueueToday::fromJson(figures), FormatException);
}

TEST(QueuesApiBodyTest, KeysInTheirOrder)
{
    // The bodies are compared as text because key order is part of the test; a QJsonObject sorts
    // its keys and could not show it.
    const QueueWork work = QueueWork::fromJson(snapshot());
    // The false is written out as loggedIn, whereas the nullopt arguments below leave their keys
    // out instead of sending null.
    const OrderedJsonObject one =
        QueuesApi::commandBody(work, QueueCommandKind::setQueue, false, QString("q-1"));
    EXPECT_EQ(one.toJson(), R"({"kind":"set-queue","queueId":"q-1","loggedIn":false,)"
                            R"("expectedStateVersion":7,"expectedConfigurationVersion":"cfg-3"})");
    const OrderedJsonObject all =
        QueuesApi::commandBody(work, QueueCommandKind::logoutAll, std::nullopt, std::nullopt);
    EXPECT_EQ(all.toJson(), R"({"kind":"logout-all","expectedStateVersion":7,)"
                            R"("expectedConfigurationVersion":"cfg-3"})");
    EXPECT_EQ(QueuesApi::pauseBody(work, QString("r-1")).keys(),
              (QStringList{"reasonId", "expectedStateVersion", "expectedConfigurationVersion"}));
    // A break without a reason drops reasonId but still sends both versions.
    EXPECT_EQ(QueuesApi::pauseBody(work, std::nullopt).keys(),
              (QStringList{"expectedStateVersion", "expectedConfigurationVersion"}));
}
