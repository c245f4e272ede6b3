/*
 * Builds the signed-in app for the desktop call tests with a fake window, desktop system and
 * ringtone in place of the platform ones. makeDesktop puts the fakes in through provider overrides
 * and has to run before any helper that reads container(). Tests then act through the phone, the
 * engine or a fake's signal, and read back what the presenter asked of the fakes. The fakes are
 * made once per test, so their records grow across calls and a test clears them itself when it
 * needs a fresh start.
 */
#pragma once

#include "app/desktop/desktop_call_presenter.h"
#include "app/desktop/desktop_window.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "features/desktop/desktop_ringtone.h"
#include "features/desktop/desktop_system.h"

#include "call_screens/call_screens_fixture.h"
#include "features/desktop/quiet_hours_decline.h"
#include "support/run_sync.h"

#include <QDir>
#include <QSize>

// The window as the presenter sees it: visibility and focus set by the test, every request
// recorded.
class FakeDesktopWindow final : public halvestra::DesktopWindow
{
public:
    bool visible = true;
    bool focused = true;
    // Holds the requests in the order they came. The questions isFocused and isVisible leave no
    // entry, so tests can compare the whole list.
    QStringList calls;
    QSize compactSize;
    Qt::Alignment compactAlignment;

    // Only records: visible and focused stay as they were, and a test that depends on them sets
    // them itself.
    QCoro::Task<void> bringToFront() override { co_return record(QStringLiteral("front")); }
    QCoro::Task<void> hide() override
    {
        // Changes before the record is made, so the next isVisible already answers false.
        visible = false;
        co_return record(QStringLiteral("hide"));
    }
    QCoro::Task<void> minimize() override { co_return record(QStringLiteral("minimize")); }
    QCoro::Task<void> toggleMaximize() override { co_return record(QStringLiteral("maximize")); }
    QCoro::Task<void> requestClose() override { co_return record(QStringLiteral("requestClose")); }
    QCoro::Task<void> quit() override { co_return record(QStringLiteral("quit")); }
    QCoro::Task<bool> isFocused() override { co_return focused; }
    QCoro::Task<bool> isVisible() override { co_return visible; }
    QCoro::Task<void> enterCompact(QSize size, Qt::Alignment alignment) override
    {
        compactSize = size;
        compactAlignment = alignment;
        // Showing the compact window makes a hidden one visible, as a test of hiding it again
        // afterwards needs.
        visible = true;
        co_return record(QStringLiteral("compact %1x%2").arg(size.width()).arg(size.height()));
    }
    // compactSize and compactAlignment keep their last values, so they tell what was asked for,
    // not whether the window is compact now.
    QCoro::Task<void> leaveCompact() override { co_return record(QStringLiteral("leaveCompact")); }

private:
    void record(const QString &call) { calls.append(call); }
};

class FakeDesktopSystem final : public halvestra::DesktopSystem
{
public:
    // Closing a notice does not remove it here; its id goes to closed. The size therefore only
    // grows and serves as a count of notices shown.
    QList<halvestra::DesktopNotice> notices;
    QStringList closed;
    // One entry for each request: true, false means attention was asked for and then taken back.
    QList<bool> attention;

    // Notices count as permitted, so no test has to grant them first.
    QCoro::Task<bool> prepareNotices() override { co_return true; }
    QCoro::Task<void> showNotice(halvestra::DesktopNotice notice) override
    {
        notices.append(notice);
        co_return;
    }
    QCoro::Task<void> closeNotice(QString id) override
    {
        closed.append(id);
        co_return;
    }
    QCoro::Task<void> requestAttention(bool on) override
    {
        attention.append(on);
        co_return;
    }
    QCoro::Task<bool> openFile(QString) override { co_return false; }
    QCoro::Task<std::optional<bool>> launchAtLogin() override { co_return std::nullopt; }
    QCoro::Task<bool> setLaunchAtLogin(bool) override { co_return false; }
    // Acts as a press on a notice's button. The id is not checked against the notices shown, which
    // lets tests send a late answer or one for another kind of notice.
    void answer(const QString &id, halvestra::DesktopNoticeAction action)
    {
        Q_EMIT noticeEvent(halvestra::DesktopNoticeEvent{id, action});
    }
};

class CountingRingtone final : public halvestra::DesktopRingtone
{
public:
    // Counts starts, so ringing twice for one call shows up although ringing would be true either
    // way.
    int starts = 0;
    int stops = 0;
    bool ringing = false;
    void start() override
    {
        ++starts;
        ringing = true;
    }
    void stop() override
    {
        ++stops;
        ringing = false;
    }
};

// A signed-in app whose window, desktop system and ring are fakes; the phone is the stand-in
// (or, with realPhone, the controller over the scripted engine).
class DesktopCallsTest : public CallScreensTest
{
protected:
    std::shared_ptr<FakeDesktopWindow> desktopWindow = std::make_shared<FakeDesktopWindow>();
    std::shared_ptr<FakeDesktopSystem> system = std::make_shared<FakeDesktopSystem>();
    std::shared_ptr<CountingRingtone> ring = std::make_shared<CountingRingtone>();

    // With realPhone false, tests set the phone's state through setPhone; with true, it follows
    // the scripted engine. The quiet hours decline is in place in both cases. Overrides in extra
    // are added after the fakes.
    void makeDesktop(bool realPhone = false, std::vector<halvestra::ProviderOverride> extra = {})
    {
        using namespace halvestra;
        std::vector<ProviderOverride> overrides{
            desktopWindowProvider.overrideWithValue(desktopWindow),
            desktopSystemProvider.overrideWithValue(system),
            desktopRingtoneProvider.overrideWithValue(ring), quietHoursDecline()};
        for (ProviderOverride &o : extra)
            overrides.push_back(std::move(o));
        makeApp(realPhone, defaultTeam(), std::move(overrides));
    }
    // With the real phone: online over the scripted engine.
    void goOnline()
    {
        // An ASSERT inside a helper leaves only the helper, so the calling test goes on after a
        // failure here. The engine must have been started before it can report being registered.
        ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
        engine->sendRegistered();
        // Checked without waiting: the phone is expected to be ready as soon as sendRegistered
        // returns.
        ASSERT_EQ(phone()->state().status, halvestra::PhoneStatus::ready);
    }
    void ringFromEngine(const QString &id, const QString &name, const QString &number)
    {
        // The true marks the call as incoming. The second argument is an id derived from the
        // first, "sip-c-1" for "c-1".
        engine->sendCallStarted({id, true, name, number}, QStringLiteral("sip-") + id);
    }
    bool rejected(const QString &id) const
    {
        for (const auto &t : engine->terminations) {
            // Only an end marked busy counts as a rejection; a plain hang-up of the same call does
            // not.
            if (t.callId == id && t.busy)
                return true;
        }
        return false;
    }
    // Saves the window as build/test-artifacts/desktop-calls/<name>.png for the eye.
    void shootCalls(const QString &name)
    {
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/desktop-calls");
        QDir().mkpath(dir);
        // Lets pending layout and painting finish, so the picture shows the latest state.
        settle();
        // Fails the test when the picture cannot be saved, but compares it with nothing.
        EXPECT_TRUE(window->grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
    }
    halvestra::DesktopCallPresenter *presenter()
    {
        return container().read(halvestra::desktopCallPresenterProvider);
    }
    halvestra::DesktopWindowMode mode() { return presenter()->state(); }
    void preferences(std::function<void(halvestra::DesktopPreferences &)> change)
    {
        using namespace halvestra;
        // Waits for the update to finish, so the new preferences hold when this returns. The
        // change works on a copy of the current ones, and fields it does not touch keep their
        // values.
        runSync(container()
                    .read(desktopPreferencesProvider)
                    ->update([change](const DesktopPreferences &p) {
                        DesktopPreferences next = p;
                        change(next);
                        return next;
                    }));
    }
    // Either value may be missing, for a caller who gives no name or no number.
    static halvestra::PhoneState ringing(std::optional<QString> name, std::optional<QString> number)
    {
        using namespace halvestra;
        PhoneState s = PhoneState::withoutCall(PhoneStatus::incoming);
        s.remoteName = std::move(name);
        s.remoteNumber = std::move(number);
        return s;
    }
    static halvestra::PhoneState connected()
    {
        using namespace halvestra;
        PhoneState s = PhoneState::withoutCall(PhoneStatus::inCall);
        s.remoteName = QStringLiteral("Ola Kowalska");
        s.remoteNumber = QStringLiteral("102");
        s.connectedAt = QDateTime::currentDateTimeUtc();
        return s;
    }
};
