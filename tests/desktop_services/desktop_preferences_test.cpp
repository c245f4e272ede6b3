/*
 * Checks how the desktop preferences are kept as one JSON text under one key of a secure store,
 * and how they come back. A DesktopPreferencesController starts with the defaults, begins reading
 * the store by itself and takes over what it finds, unless a change came first; update() and
 * quietUntil() change the state and write the whole set. GatedStorage wraps a store to count reads
 * and hold them back, which shows when a restore has ended and lets a change overtake it. The same
 * stored cases run against a store in memory and the real keychain. The remaining tests cover
 * quiet hours, the text form of times and the clock.
 */
#include "features/desktop/desktop_preferences_controller.h"
#include "platform/keychain/platform_secure_key_value_storage.h"
#include "runtime/async/signal_wait.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "runtime/storage/pending_writes.h"

#include "support/desktop_session/desktop_session_environment.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Initialised before main, so the session with its keyring is registered before a test runs. The
// initialiser is there for that effect.
const auto *session = registerDesktopSessionEnvironment({.keyring = true});

// The key the controller itself uses, so that tests can plant a text where it will look and read
// what it wrote.
const QString key = QString::fromLatin1(desktopPreferencesKey);

// Storage over another that counts its reads and, while the gate is shut, holds them back:
// the restore and a change can be made to overlap.
class GatedStorage final : public QObject, public SecureKeyValueStorage
{
    Q_OBJECT
public:
    explicit GatedStorage(std::shared_ptr<SecureKeyValueStorage> inner)
        : m_inner(std::move(inner))
    {}
    QCoro::Task<std::optional<QString>> read(QString k) override
    {
        // Counted before the gate, so that a test can see that a read has begun while it is still
        // held back.
        ++readsStarted;
        // The copy lives in the coroutine frame and keeps the inner store alive while the read is
        // suspended.
        const auto inner = m_inner;
        // Looked at once, when the read begins: an open gate lets the read straight through, a
        // shut one suspends it until opened() is emitted.
        if (!m_open)
            co_await waitForSignal(this, &GatedStorage::opened);
        auto value = inner->read(k);
        std::optional<QString> result;
        // The error is set aside so that readsDone rises for a failed read too, and is thrown
        // again afterwards. restored() needs this: it expects one finished read even when the
        // store fails.
        std::exception_ptr error;
        try {
            result = co_await std::move(value);
        } catch (...) {
            error = std::current_exception();
        }
        ++readsDone;
        if (error)
            std::rethrow_exception(error);
        co_return result;
    }
    QCoro::Task<void> write(QString k, QString v) override
    {
        // Writes and removals do not pass the gate, so a change can land while a read is held. The
        // local copy keeps the inner store alive until the write is through, even if this wrapper
        // is gone by then.
        const auto inner = m_inner;
        auto task = inner->write(k, v);
        co_await std::move(task);
    }
    QCoro::Task<void> remove(QString k) override
    {
        const auto inner = m_inner;
        auto task = inner->remove(k);
        co_await std::move(task);
    }

    // Affects reads that start afterwards; one already past the gate goes on.
    void shut() { m_open = false; }
    void open()
    {
        // The flag is set before the signal, so a read started by whoever is woken finds the gate
        // open.
        m_open = true;
        Q_EMIT opened();
    }

    // Started minus done is the number of reads in progress, including those waiting at the gate.
    int readsStarted = 0;
    int readsDone = 0;

Q_SIGNALS:
    void opened();

private:
    bool m_open = true;
    std::shared_ptr<SecureKeyValueStorage> m_inner;
};

// Times on one fixed day in local time, so that cases differ in nothing but the time of day.
QDateTime local(int hour, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute, second, ms), Qt::LocalTime);
}

// The state once the controller tells that its restore has ended: after one read of the
// store, whatever the read found.
DesktopPreferences restored(std::shared_ptr<SecureKeyValueStorage> storage)
{
    auto counted = std::make_shared<GatedStorage>(std::move(storage));
    DesktopPreferencesController controller(counted, nullptr);
    bool ended = false;
    // The continuation sets the flag once the controller reports the end of its restore. The
    // returned task is held in `told` until the wait is over.
    auto told = controller.restored(std::chrono::minutes(1)).then([&ended] { ended = true; });
    EXPECT_TRUE(waitUntil([&] { return ended; }));
    // One read and no more: the controller must not go back to the store. The count holds for a
    // failed read as well.
    EXPECT_EQ(counted->readsDone, 1);
    return controller.state();
}

// The defaults with nothing but the theme changed, so a comparison with it also proves that the
// other fields kept their defaults.
DesktopPreferences withTheme(ThemeMode mode)
{
    DesktopPreferences p;
    p.themeMode = mode;
    return p;
}

struct StoredCase
{
    const char *name;
    // Empty means that the key is absent from the store, which is different from a stored text
    // that cannot be read.
    std::optional<QString> stored;
    DesktopPreferences expected;
};

std::vector<StoredCase> storedCases()
{
    DesktopPreferences chatQuiet;
    chatQuiet.chatSound = false;
    DesktopPreferences untilLocal;
    untilLocal.doNotDisturbUntil = local(8);
    DesktopPreferences untilUtc;
    // The stored end is 08:00:00.250 at +02:00; taking off the two hours gives 06:00:00.250 in
    // UTC.
    untilUtc.doNotDisturbUntil = QDateTime(QDate(2025, 3, 14), QTime(6, 0, 0, 250), Qt::UTC);
    DesktopPreferences devices;
    devices.microphoneId = QStringLiteral("mic-2");
    devices.speakerId = QStringLiteral("");
    // Each flag, the time and both ids differ from the defaults, so a key that is passed over in
    // reading shows up as a mismatch.
    DesktopPreferences everything;
    everything.keepInBackground = false;
    everything.themeMode = ThemeMode::light;
    everything.incomingOverOtherWindows = false;
    everything.miniWindowDuringCall = false;
    everything.chatSound = false;
    everything.doNotDisturbUntil = local(8, 0, 0, 123);
    everything.declineCallsWhenQuiet = true;
    everything.microphoneId = QStringLiteral("m");
    everything.speakerId = QStringLiteral("s");
    // A null or absent key takes its default without disturbing the others: in "nulls take
    // defaults" keepInBackground stays true while chatSound becomes false. Theme words match in
    // their exact letter case. 2025-02-30 has the right form but is no real day, so it counts as
    // no end at all.
    return {
        {"nothing stored", std::nullopt, DesktopPreferences()},
        {"only a dark theme", QStringLiteral(R"({"themeMode":"dark"})"),
         withTheme(ThemeMode::dark)},
        {"theme in other letter case", QStringLiteral(R"({"themeMode":"Dark"})"),
         DesktopPreferences()},
        {"another theme word", QStringLiteral(R"({"themeMode":"night"})"), DesktopPreferences()},
        {"theme not a text", QStringLiteral(R"({"themeMode":1})"), DesktopPreferences()},
        {"nulls take defaults", QStringLiteral(R"({"keepInBackground":null,"chatSound":false})"),
         chatQuiet},
        {"local end of quiet hours",
         QStringLiteral(R"({"doNotDisturbUntil":"2025-03-14T08:00:00.000"})"), untilLocal},
        {"end with an offset",
         QStringLiteral(R"({"doNotDisturbUntil":"2025-03-14T08:00:00.250+02:00"})"), untilUtc},
        {"end that is no time", QStringLiteral(R"({"doNotDisturbUntil":"tomorrow"})"),
         DesktopPreferences()},
        {"end that is no date", QStringLiteral(R"({"doNotDisturbUntil":"2025-02-30T08:00:00"})"),
         DesktopPreferences()},
        {"end not a text", QStringLiteral(R"({"doNotDisturbUntil":12})"), DesktopPreferences()},
        {"device ids", QStringLiteral(R"({"microphoneId":"mic-2","speakerId":""})"), devices},
        {"all nine keys",
         QStringLiteral(R"({"keepInBackground":false,"themeMode":"light",)"
                        R"("incomingOverOtherWindows":false,"miniWindowDuringCall":false,)"
                        R"("chatSound":false,"doNotDisturbUntil":"2025-03-14T08:00:00.123",)"
                        R"("declineCallsWhenQuiet":true,"microphoneId":"m","speakerId":"s"})"),
         everything},
        // A wrong type under a flag or device key fails the whole reading.
        {"flag holding a text", QStringLiteral(R"({"themeMode":"dark","keepInBackground":"yes"})"),
         DesktopPreferences()},
        {"device id holding a number", QStringLiteral(R"({"themeMode":"dark","speakerId":3})"),
         DesktopPreferences()},
        {"not JSON", QStringLiteral("{themeMode: dark"), DesktopPreferences()},
        {"JSON but no object", QStringLiteral(R"(["dark"])"), DesktopPreferences()},
    };
}

void expectStoredCases(const std::shared_ptr<SecureKeyValueStorage> &storage)
{
    for (const StoredCase &c : storedCases()) {
        SCOPED_TRACE(c.name);
        // All cases share one store, so each has to overwrite or remove what the one before it
        // left.
        if (c.stored)
            runSync(storage->write(key, *c.stored));
        else
            runSync(storage->remove(key));
        // restored() builds a new controller for each case, so no state carries over.
        EXPECT_EQ(restored(storage), c.expected);
    }
}

TEST(DesktopPreferencesStore, StoredValuesAreReadAsTheirFormSays)
{
    expectStoredCases(std::make_shared<InMemorySecureKeyValueStorage>());
}

TEST(DesktopPreferencesStore, StoredValuesAreReadTheSameFromTheKeychain)
{
    REQUIRE_DESKTOP_SESSION();
    // A new random service name keeps the entries apart from those of other runs and from the
    // application's own.
    expectStoredCases(std::make_shared<PlatformSecureKeyValueStorage>(
        QStringLiteral("io.tamor.halvestra.test-") + QUuid::createUuid().toString(QUuid::Id128)));
}

TEST(DesktopPreferencesStore, TheFirstFrameSeesTheDefaults)
{
    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    // Put there before the controller exists, because its construction starts the restore.
    storage->values.insert(key, QStringLiteral(R"({"themeMode":"dark"})"));
    DesktopPreferencesController controller(storage, nullptr);
    // Checked before the event loop has run: the constructor does not wait for the store, so code
    // that reads the state at once gets the defaults and has to follow the later change.
    EXPECT_EQ(controller.state(), DesktopPreferences());
    EXPECT_TRUE(waitUntil([&] { return controller.state().themeMode == ThemeMode::dark; }));
}

TEST(DesktopPreferencesStore, TheFirstChangeWritesAllNineKeysInOrder)
{
    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    DesktopPreferencesController controller(storage, nullptr);
    runSync(controller.update([](DesktopPreferences p) {
        p.themeMode = ThemeMode::dark;
        return p;
    }));
    // Compared as exact text, which pins the order of the keys and the rule that unset values are
    // written as null, not left out. One changed field writes the full set.
    EXPECT_EQ(storage->values.value(key),
              QStringLiteral(R"({"keepInBackground":true,"themeMode":"dark",)"
                             R"("incomingOverOtherWindows":true,"miniWindowDuringCall":true,)"
                             R"("chatSound":true,"doNotDisturbUntil":null,)"
                             R"("declineCallsWhenQuiet":false,"microphoneId":null,)"
                             R"("speakerId":null})"));
}

TEST(DesktopPreferencesStore, QuietHoursAreWrittenAndTurnedOff)
{
    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    DesktopPreferencesController controller(storage, nullptr);
    runSync(controller.quietUntil(local(8)));
    // A local time is written without a suffix, which is how it is known as local when read back.
    // The UTC end below gets a Z instead.
    EXPECT_TRUE(storage->values.value(key).contains(
        QStringLiteral(R"("doNotDisturbUntil":"2025-03-14T08:00:00.000")")));
    const QDateTime utc(QDate(2025, 3, 14), QTime(7, 30), Qt::UTC);
    runSync(controller.quietUntil(utc));
    EXPECT_TRUE(storage->values.value(key).contains(
        QStringLiteral(R"("doNotDisturbUntil":"2025-03-14T07:30:00.000Z")")));
    // No end means that quiet hours are off. The key stays in the text with null as its value.
    runSync(controller.quietUntil(std::nullopt));
    EXPECT_TRUE(storage->values.value(key).contains(QStringLiteral(R"("doNotDisturbUntil":null)")));
    EXPECT_EQ(controller.state().doNotDisturbUntil, std::nullopt);
}

TEST(DesktopPreferencesStore, FailuresOfTheStoreLeaveTheRunWorking)
{
    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    storage->values.insert(key, QStringLiteral(R"({"themeMode":"dark"})"));
    storage->failReads = true;
    EXPECT_EQ(restored(storage), DesktopPreferences()); // unreadable: the defaults stay

    // Reading works again, so what follows tests a failing write alone.
    storage->failReads = false;
    storage->failWrites = true;
    DesktopPreferencesController controller(storage, nullptr);
    // runSync would throw if update() passed the failed write on, so returning normally shows that
    // the controller absorbs it.
    runSync(controller.update([](DesktopPreferences p) {
        p.chatSound = false;
        return p;
    }));
    // The change holds for this run; the store keeps what it had.
    EXPECT_FALSE(controller.state().chatSound);
    EXPECT_EQ(storage->values.value(key), QStringLiteral(R"({"themeMode":"dark"})"));
}

// A change made while the stored value is still being read wins: the user's theme and the
// defaults for the rest, and that is what the store then holds. Over the real keychain.
TEST(DesktopPreferencesStore, AChangeDuringTheRestoreWinsOverTheStoredValue)
{
    REQUIRE_DESKTOP_SESSION();
    auto keychain = std::make_shared<PlatformSecureKeyValueStorage>(
        QStringLiteral("io.tamor.halvestra.test-") + QUuid::createUuid().toString(QUuid::Id128));
    // The stored chatSound is there to expose a merge: if any of the old value were mixed into the
    // change, chatSound would end up false instead of its default, true.
    runSync(keychain->write(key, QStringLiteral(R"({"themeMode":"dark","chatSound":false})")));
    auto gated = std::make_shared<GatedStorage>(keychain);
    // Shut before the controller is built, since its read begins with construction and would
    // otherwise slip through.
    gated->shut();
    DesktopPreferencesController controller(gated, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gated->readsStarted == 1; }));

    // Runs to its end while the read is still held, which works because writes bypass the gate.
    runSync(controller.update([](DesktopPreferences p) {
        p.themeMode = ThemeMode::light;
        return p;
    }));
    gated->open();
    ASSERT_TRUE(waitUntil([&] { return gated->readsDone == 1; }));
    // readsDone rises inside the wrapper, before the controller has resumed with the result. This
    // extra turn of the event loop gives it the chance to act on the old value, so that a wrong
    // overwrite would be seen below.
    QCoreApplication::processEvents();

    EXPECT_EQ(controller.state(), withTheme(ThemeMode::light));
    // Read straight from the keychain, past the wrapper, to see what was really stored.
    const auto stored = runSync(keychain->read(key));
    ASSERT_TRUE(stored);
    EXPECT_EQ(DesktopPreferences::fromJson(QJsonDocument::fromJson(stored->toUtf8()).object()),
              withTheme(ThemeMode::light));
}

// A change made just before quitting is counted until it has landed in the keychain, and the
// next start reads it.
TEST(DesktopPreferencesStore, AChangeBeforeQuittingIsThereAtTheNextStart)
{
    REQUIRE_DESKTOP_SESSION();
    const QString service =
        QStringLiteral("io.tamor.halvestra.test-") + QUuid::createUuid().toString(QUuid::Id128);
    // Shared with the controller and kept outside the block, so the count survives the controller.
    auto writes = std::make_shared<PendingWrites>();
    {
        auto keychain = std::make_shared<PlatformSecureKeyValueStorage>(service);
        auto controller = std::make_unique<DesktopPreferencesController>(keychain, writes);
        auto change = controller->update([](DesktopPreferences p) {
            p.miniWindowDuringCall = false;
            return p;
        });
        // The write is counted by the time update() returns, before the event loop has had a turn.
        // Otherwise a quit right after the change would find nothing to wait for.
        EXPECT_EQ(writes->count(), 1);
        // Quitting now waits for the write, however soon the controller goes away.
        controller.reset();
        // True means that the pending writes were done within the five seconds.
        EXPECT_TRUE(runSync(writes->settle(std::chrono::seconds(5))));
        EXPECT_EQ(writes->count(), 0);
        // Awaiting the task last brings out any exception that the change ended with.
        runSync(std::move(change));
    }
    DesktopPreferences expected;
    expected.miniWindowDuringCall = false;
    // A new storage object over the same service name plays the next start: only what reached the
    // keychain can be found through it.
    EXPECT_EQ(restored(std::make_shared<PlatformSecureKeyValueStorage>(service)), expected);
}

TEST(QuietHours, QuietStrictlyBeforeTheEnd)
{
    DesktopPreferences p;
    EXPECT_FALSE(p.quietAt(local(7))); // no end: never quiet
    p.doNotDisturbUntil = local(8);
    // The end is exclusive: 7:59:59.999 is still quiet, 8:00 is not. The UTC row shows that
    // instants are compared, not clock readings.
    const struct
    {
        QDateTime now;
        bool quiet;
    } cases[] = {
        {local(8), false},          {local(7, 59, 59, 999), true}, {local(6), true},
        {local(8, 0, 0, 1), false}, {local(8).toUTC(), false}, // the same instant in another form
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(p.quietAt(c.now), c.quiet);
    }
}

TEST(QuietHours, TimesKeepTheirKindThroughTheStoredText)
{
    const QDateTime localEnd = local(8, 0, 0, 5);
    EXPECT_EQ(writePreferenceTime(localEnd), QStringLiteral("2025-03-14T08:00:00.005"));
    // The kind is checked separately because QDateTime's == compares instants, so a local time
    // that came back as UTC would still count as equal.
    EXPECT_EQ(readPreferenceTime(writePreferenceTime(localEnd))->timeSpec(), Qt::LocalTime);
    const QDateTime utcEnd(QDate(2025, 3, 14), QTime(8, 0), Qt::UTC);
    EXPECT_EQ(writePreferenceTime(utcEnd), QStringLiteral("2025-03-14T08:00:00.000Z"));
    EXPECT_EQ(readPreferenceTime(QStringLiteral("2025-03-14T08:00:00.000Z")), utcEnd);
    EXPECT_EQ(readPreferenceTime(QStringLiteral("2025-03-14T08:00:00.000Z"))->timeSpec(), Qt::UTC);
    // Six fractional digits are read to the millisecond.
    EXPECT_EQ(readPreferenceTime(QStringLiteral("2025-03-14T08:00:00.123456")),
              local(8, 0, 0, 123));
    // Such texts are refused whole, not read in part: an hour of 25, another order of the date, an
    // offset with 61 minutes, and a good time with words after it.
    for (const char *bad : {"", "2025-03-14T25:00:00", "14.03.2025", "2025-03-14T08:00:00+02:61",
                            "2025-03-14T08:00:00 garbage"})
        EXPECT_EQ(readPreferenceTime(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(DesktopClock, GivesTheCurrentLocalTime)
{
    // Has no overrides, so this is the clock that the application gets by default.
    ProviderContainer container;
    // Taken first, to give the clock's answer a lower bound.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = container.read(desktopClockProvider)();
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    EXPECT_GE(now, before);
}

} // namespace

#include "desktop_preferences_test.moc"
