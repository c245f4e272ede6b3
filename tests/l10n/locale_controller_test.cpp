/*
 * Runs the locale controller in a ProviderContainer whose secure storage is replaced by a double,
 * and checks how the stored language, a choice made at run time and the system languages combine.
 * The double can park its reads and writes on gates, so a test decides whether a choice lands
 * before, during or after the restoring read. Creating the controller does not read at once; the
 * read needs a turn of the event loop, which the fixture waits for. The closing tests use the
 * in-memory storage for a restart and plain state values for the lookup of texts.
 */
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "runtime/storage/secure_key_value_storage.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>
#include <vector>

using namespace halvestra;

namespace {

// Holds coroutines until the test opens it: the storage delay under the test's control.
class Gate
{
public:
    // The awaiter refers back to this gate, so the gate must outlive the co_await. If the gate is
    // open the coroutine goes on without suspending; otherwise its handle is queued for open().
    auto wait()
    {
        struct Awaiter
        {
            Gate &gate;
            bool await_ready() const { return gate.m_open; }
            void await_suspend(std::coroutine_handle<> handle) { gate.m_waiting.push_back(handle); }
            void await_resume() const {}
        };
        return Awaiter{*this};
    }
    void open()
    {
        // Set before the first resume, so a coroutine that waits again while it is being resumed
        // passes straight through instead of joining a list that nobody drains.
        m_open = true;
        // Moving the handles out leaves the member empty, so a second open() cannot resume a
        // coroutine that has already gone on.
        const auto waiting = std::move(m_waiting);
        for (auto handle : waiting)
            handle.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

// Secure storage holding only the language key, with reads and writes the test can hold back.
class TestStorage : public SecureKeyValueStorage
{
public:
    // An empty optional stands for a key that is not stored.
    std::optional<QString> value;
    bool holdReads = false;
    bool holdWrites = false;
    bool failRead = false;
    bool failWrite = false;
    // Raised as a read begins, before the gate, so a test can see that the restore has started
    // while its answer is still held.
    int reads = 0;
    // Raised only after the gate and the failure check, so a held or refused write does not count.
    int writes = 0;
    int clears = 0;
    Gate readGate;
    Gate writeGate;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        EXPECT_EQ(key, u"halvestra.locale");
        ++reads;
        // The answer is what was stored when the read began; a held read delivers it late.
        const std::optional<QString> answer = value;
        // Sampled at the start like the value, so changing failRead later does not alter a read
        // already under way.
        const bool fail = failRead;
        if (holdReads)
            co_await readGate.wait();
        if (fail)
            throw SecureStorageUnavailableException();
        co_return answer;
    }
    QCoro::Task<void> write(QString key, QString languageCode) override
    {
        EXPECT_EQ(key, u"halvestra.locale");
        if (holdWrites)
            co_await writeGate.wait();
        // Looked at after the gate, unlike the flag of a read, so a held write can still be made
        // to fail.
        if (failWrite)
            throw SecureStorageException(-1, QStringLiteral("write refused"));
        ++writes;
        value = languageCode;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        EXPECT_EQ(key, u"halvestra.locale");
        ++clears;
        value.reset();
        co_return;
    }
};

// Gives an optional so that the result compares directly with the state's languageCode and the
// stored value, both of which may be empty.
std::optional<QString> code(const char *text)
{
    return QString::fromLatin1(text);
}

// The fixture shares ownership of the storage with the override, so a test can still inspect and
// release it after the container is gone.
class LocaleControllerTest : public ::testing::Test
{
protected:
    std::shared_ptr<TestStorage> storage = std::make_shared<TestStorage>();
    std::unique_ptr<ProviderContainer> container;

    // The override must be in place before the container is read, since that read creates the
    // controller. The returned pointer does not own the controller, which goes away with the
    // container.
    LocaleController *makeController()
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            secureKeyValueStorageProvider.overrideWithValue(storage)});
        return container->read(localeControllerProvider);
    }
    // The stored choice is read on the next turn of the event loop.
    void letRestoreRun()
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return storage->reads == 1; }));
        // The count rises when the read begins, so one more turn lets an answer that is not held
        // reach the state.
        QCoreApplication::processEvents();
    }
};

TEST_F(LocaleControllerTest, SystemLanguageFirstThenTheStoredChoice)
{
    storage->value = code("en");
    storage->holdReads = true;
    LocaleController *controller = makeController();
    const QStringList polishSystem = {QStringLiteral("pl-PL")};

    // The first frame never waits for storage.
    EXPECT_EQ(controller->state().languageCode, std::nullopt);
    EXPECT_EQ(localizationsFor(controller->state(), polishSystem).localeName(), u"pl");

    letRestoreRun();
    EXPECT_EQ(controller->state().languageCode, std::nullopt);

    storage->readGate.open();
    EXPECT_EQ(controller->state().languageCode, code("en"));
    EXPECT_EQ(localizationsFor(controller->state(), polishSystem).localeName(), u"en");
    // Restoring is not choosing: the value just read is not written back.
    EXPECT_EQ(storage->writes, 0);
}

TEST_F(LocaleControllerTest, NothingStoredKeepsTheSystemLanguage)
{
    LocaleController *controller = makeController();
    // Attached before the read runs, so that a change caused by the empty answer would be counted.
    QSignalSpy changes(controller, &ControllerBase::stateChanged);
    letRestoreRun();
    EXPECT_EQ(controller->state().languageCode, std::nullopt);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(LocaleControllerTest, ChoiceMadeWhileTheStoredOneIsReadWins)
{
    storage->value = code("en");
    storage->holdReads = true;
    LocaleController *controller = makeController();
    letRestoreRun();

    // This write is not held, so "pl" is stored while the parked read still carries the "en" it
    // sampled.
    runSync(controller->select(code("pl")));
    EXPECT_EQ(controller->state().languageCode, code("pl"));
    EXPECT_EQ(storage->value, code("pl"));

    // Created after select(), so its own change is not counted and a signal here could only come
    // from the late read.
    QSignalSpy changes(controller, &ControllerBase::stateChanged);
    storage->readGate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->state().languageCode, code("pl"));
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(LocaleControllerTest, ChoiceMadeBeforeTheReadStartsWins)
{
    storage->value = code("en");
    // The write of the new choice lands only after the read has answered with the old one.
    storage->holdWrites = true;
    LocaleController *controller = makeController();
    // No event-loop turn yet: the read has not even begun.
    ASSERT_EQ(storage->reads, 0);
    // The task is kept and not awaited: the state has to switch while the write is still parked.
    auto selecting = controller->select(code("pl"));
    EXPECT_EQ(controller->state().languageCode, code("pl"));

    letRestoreRun();
    EXPECT_EQ(controller->state().languageCode, code("pl"));

    storage->writeGate.open();
    runSync(std::move(selecting));
    EXPECT_EQ(storage->value, code("pl"));
    EXPECT_EQ(controller->state().languageCode, code("pl"));
}

TEST_F(LocaleControllerTest, ChoosingTheActiveLanguageStoresItAgain)
{
    storage->value = code("en");
    LocaleController *controller = makeController();
    letRestoreRun();
    ASSERT_EQ(controller->state().languageCode, code("en"));

    QSignalSpy changes(controller, &ControllerBase::stateChanged);
    runSync(controller->select(code("en")));
    // The restore wrote nothing, so the one write belongs to select(), which stores even when the
    // state stays equal.
    EXPECT_EQ(storage->writes, 1);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(LocaleControllerTest, OnlyTheLanguageCodeIsKeptAndNoneRemovesTheChoice)
{
    LocaleController *controller = makeController();
    letRestoreRun();

    runSync(controller->select(code("en-GB")));
    EXPECT_EQ(controller->state().languageCode, code("en"));
    EXPECT_EQ(storage->value, code("en"));

    // No choice goes through remove() and not through a write of an empty text, so the key is
    // really absent afterwards.
    runSync(controller->select(std::nullopt));
    EXPECT_EQ(controller->state().languageCode, std::nullopt);
    EXPECT_EQ(storage->value, std::nullopt);
    EXPECT_EQ(storage->clears, 1);
}

TEST_F(LocaleControllerTest, FailedWriteKeepsTheSwitchAndReachesTheCaller)
{
    storage->failWrite = true;
    LocaleController *controller = makeController();
    letRestoreRun();
    // The state switches before the write fails and is not rolled back; the exception tells the
    // caller that the choice was not stored.
    EXPECT_THROW(runSync(controller->select(code("en"))), SecureStorageException);
    EXPECT_EQ(controller->state().languageCode, code("en"));
}

TEST_F(LocaleControllerTest, FailedReadLeavesTheSystemLanguage)
{
    storage->value = code("en");
    storage->failRead = true;
    LocaleController *controller = makeController();
    letRestoreRun();
    EXPECT_EQ(controller->state().languageCode, std::nullopt);
    // The controller still works for the rest of the run.
    storage->failRead = false;
    runSync(controller->select(code("en")));
    EXPECT_EQ(controller->state().languageCode, code("en"));
}

TEST_F(LocaleControllerTest, ReadFinishingAfterTheControllerIsGoneChangesNothing)
{
    storage->value = code("en");
    storage->holdReads = true;
    // A QPointer turns null when its object is destroyed, so the wait below can watch for the
    // deletion without a dangling pointer.
    QPointer<LocaleController> controller = makeController();
    letRestoreRun();
    container.reset();
    // The read may be released only once the controller is gone, or the case would not be tested.
    ASSERT_TRUE(waitUntil([&] { return controller.isNull(); }));
    storage->readGate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(storage->writes, 0);
}

TEST_F(LocaleControllerTest, StoredUnsupportedLanguageResolvesToPolish)
{
    storage->value = code("de");
    LocaleController *controller = makeController();
    letRestoreRun();
    // The state keeps the unsupported code as stored. Only the lookup turns it into Polish, and it
    // does not fall back to the English system language.
    EXPECT_EQ(controller->state().languageCode, code("de"));
    EXPECT_EQ(localizationsFor(controller->state(), {QStringLiteral("en-US")}).localeName(), u"pl");
}

TEST(LocaleControllerRestart, TheChoiceSurvivesARestartInSecureStorage)
{
    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    {
        ProviderContainer firstRun({secureKeyValueStorageProvider.overrideWithValue(storage)});
        LocaleController *controller = firstRun.read(localeControllerProvider);
        // Waiting for the first read before choosing fixes the order of the calls compared at the
        // end: read, write, read.
        ASSERT_TRUE(waitUntil([&] { return !storage->calls.isEmpty(); }));
        runSync(controller->select(QStringLiteral("en")));
    }
    EXPECT_EQ(storage->values.value(QStringLiteral("halvestra.locale")), u"en");

    ProviderContainer secondRun({secureKeyValueStorageProvider.overrideWithValue(storage)});
    LocaleController *controller = secondRun.read(localeControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return controller->state().languageCode.has_value(); }));
    EXPECT_EQ(controller->state().languageCode, QStringLiteral("en"));
    EXPECT_EQ(storage->calls, QStringList({QStringLiteral("read halvestra.locale"),
                                           QStringLiteral("write halvestra.locale"),
                                           QStringLiteral("read halvestra.locale")}));
}

TEST(LocaleResolutionForState, ViewsAndOutsideViews)
{
    const LocaleState none;
    const LocaleState english{QStringLiteral("en")};
    const QStringList frenchThenEnglish = {QStringLiteral("fr-FR"), QStringLiteral("en-GB")};
    // "fr-FR" is not supported, so the search goes on to "en-GB".
    EXPECT_EQ(localizationsFor(none, frenchThenEnglish).localeName(), u"en");
    EXPECT_EQ(localizationsFor(none, {QStringLiteral("fr-FR")}).localeName(), u"pl");
    EXPECT_EQ(localizationsFor(english, {QStringLiteral("pl-PL")}).localeName(), u"en");
    // Outside the views only the primary system locale counts.
    EXPECT_EQ(localizationsOutsideViews(none, QStringLiteral("fr_FR")).localeName(), u"pl");
    EXPECT_EQ(localizationsOutsideViews(none, QStringLiteral("en_GB")).localeName(), u"en");
    EXPECT_EQ(localizationsOutsideViews(english, QStringLiteral("pl_PL")).localeName(), u"en");
}

} // namespace
