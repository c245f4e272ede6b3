// The real executable's tray as a panel sees it: Debian's status-notifier-watcher runs on the
// test's own bus, the test registers as the tray host, reads the item's tooltip and its menu
// over com.canonical.dbusmenu and chooses entries with its Event method. Signed in, the
// availability goes to the fake PBX; Quit ends the app. A run without any watcher starts as
// usual.
#include "platform/keychain/platform_secure_key_value_storage.h"

#include "support/app_process/stored_app_session.h"
#include "support/desktop_session/desktop_session_environment.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include "talvenet/grammar/grammar.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

// Runs the built executable as a child process and looks at its tray from outside, over D-Bus.
// Each reading of tooltip or menu starts from the item the watcher lists at that moment, so tests
// poll until the app has caught up and keep no handle to it. The order matters: stored language or
// session first, then watcher and host, then the app, which finds all of them at its start. This
// registration runs before main() and asks for the keyring and the display that the fixture later
// reaches through the session.
static const auto *desktopSession =
    registerDesktopSessionEnvironment({.keyring = true, .display = true});

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

// One item of the exported menu: its id and what a panel would show.
struct MenuItem
{
    int id = 0;
    bool separator = false;
    QString label;
    bool enabled = true;
    std::optional<bool> checked;
};

// Gives the text form that the tests compare: a checked item becomes "[x] Break", an unchecked one
// "[ ] Break", and a disabled plain one "Dial a number... (off)".
QString shown(const MenuItem &item)
{
    if (item.separator)
        return QStringLiteral("-");
    QString text = item.label;
    // Items that cannot be checked have no value here and get no box, which keeps them apart from
    // unchecked ones.
    if (item.checked)
        text = (*item.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + text;
    if (!item.enabled)
        text += QStringLiteral(" (off)");
    return text;
}

QStringList shown(const QList<MenuItem> &items)
{
    QStringList out;
    for (const MenuItem &item : items)
        out << shown(item);
    return out;
}

// The (ia{sv}av) layout node: its properties, then its children wrapped in variants.
MenuItem readNode(const QDBusArgument &argument, QList<MenuItem> *children)
{
    MenuItem item;
    QVariantMap props;
    // The reads must follow the order of the signature, since the argument is a stream that cannot
    // be read out of turn.
    argument.beginStructure();
    argument >> item.id >> props;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        // The child is taken from the stream even when nobody wants it; otherwise atEnd() would
        // never become true. Children are read with a null list, so anything below the first level
        // is passed over.
        argument >> child;
        if (children)
            children->append(readNode(qvariant_cast<QDBusArgument>(child.variant()), nullptr));
    }
    argument.endArray();
    argument.endStructure();
    // The menu protocol leaves out properties that have their default value. A missing type
    // therefore means an ordinary item, and a missing "enabled" means enabled, which is why that
    // fallback is true.
    item.separator = props.value(QStringLiteral("type")).toString() == u"separator";
    item.label = props.value(QStringLiteral("label")).toString();
    item.enabled = props.value(QStringLiteral("enabled"), true).toBool();
    // Only check items get a value. State 1 is on, and anything else counts as off.
    if (props.value(QStringLiteral("toggle-type")).toString() == u"checkmark")
        item.checked = props.value(QStringLiteral("toggle-state")).toInt() == 1;
    return item;
}

// The storage key of the chosen language, for the test that starts the app without a stored
// session.
const QString localeKey = QStringLiteral("halvestra.locale");

} // namespace

// Holds the fake PBX, a private runtime directory and the two child processes of one test.
// TearDown() stops whichever of them still runs.
class TrayOverBus : public ::testing::Test
{
protected:
    FakePbx pbx;
    QTemporaryDir runtime;
    QProcess app;
    QProcess watcher;

    void SetUp() override
    {
        REQUIRE_DESKTOP_SESSION();
        // Skipping leaves SetUp() at once, but GoogleTest still calls TearDown(), which therefore
        // must cope with a test that never started anything.
        if (QStandardPaths::findExecutable(QStringLiteral("status-notifier-watcher")).isEmpty())
            GTEST_SKIP() << "status-notifier-watcher is missing (scripts/setup.sh installs it)";
        // Nothing listens there: the phone stays unregistered, whatever else runs on this machine.
        pbx.webRtcUrl = QStringLiteral("wss://127.0.0.1:9/ws");
        // Removes a session left by an earlier run, so a test that stores none really starts
        // signed out.
        clearAppSession();
    }
    void TearDown() override
    {
        // The app goes first and is waited for, so it can no longer write to the storage when the
        // session is cleared below.
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
        if (watcher.state() != QProcess::NotRunning) {
            watcher.kill();
            watcher.waitForFinished(5000);
        }
        // There is no session when the test was skipped for lack of one, and then there is no
        // storage to clear either.
        if (DesktopSessionEnvironment::session())
            clearAppSession();
    }

    // The session's own bus, so a tray or watcher on the user's desktop does not mix in.
    static QDBusConnection bus() { return DesktopSessionEnvironment::session()->bus(); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = DesktopSessionEnvironment::session()->environment();
        // Forces X11, because the window checks read the session's display with xwininfo.
        env.insert("QT_QPA_PLATFORM", "xcb");
        // Keeps the app's runtime files apart from those of another instance on this machine.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        return env;
    }

    // The watcher, with this test registered as the host that shows the items.
    void startWatcherAndHost()
    {
        // The same environment as the app's, so both meet on the test's bus.
        watcher.setProcessEnvironment(environment());
        watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        watcher.start(QStringLiteral("status-notifier-watcher"), {});
        ASSERT_TRUE(watcher.waitForStarted(10000));
        // A started process need not have claimed its name yet, and the registration below is
        // addressed to that name.
        ASSERT_TRUE(waitUntil(
            [] { return bus().interface()->isServiceRegistered(watcherService).value(); }, 20s));
        // The process id keeps the name apart from that of another test process.
        const QString host =
            QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
        // The name is claimed before it is announced, so the watcher is told of a host that exists
        // on the bus.
        bus().interface()->registerService(host);
        QDBusMessage call = QDBusMessage::createMethodCall(
            watcherService, watcherPath, watcherService, "RegisterStatusNotifierHost");
        call << host;
        // The watcher owns its name a moment before it answers on it.
        QDBusMessage reply;
        ASSERT_TRUE(waitUntil(
            [&] {
                // The same message is sent again until a real reply comes. An error is expected at
                // first, and the last one ends up in the failure text.
                reply = bus().call(call, QDBus::Block, 5000);
                return reply.type() == QDBusMessage::ReplyMessage;
            },
            20s))
            << reply.errorMessage().toStdString();
    }

    // Starts hidden unless told otherwise; a test that wants the window passes an empty list.
    void startApp(const QStringList &arguments = {QStringLiteral("--background")})
    {
        // A runtime directory has to be accessible to its owner alone, so group and other rights
        // are taken away before the app sees it.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        app.setProcessEnvironment(environment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(HALVESTRA_BINARY_DIR "/halvestra"), arguments);
        ASSERT_TRUE(app.waitForStarted(10000));
    }

    // Returns an empty variant on any error, so callers can poll before the item exists and just
    // see an empty value.
    QVariant property(const QString &service, const QString &path, const QString &interface,
                      const QString &name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(service, path, properties, "Get");
        get << interface << name;
        const QDBusMessage reply = bus().call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get wraps the value in a D-Bus variant, which is taken off here so callers get the plain
        // value.
        return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
    }

    // The service and path of the app's item, once the watcher lists it.
    std::optional<std::pair<QString, QString>> item() const
    {
        const QStringList items =
            property(watcherService, watcherPath, watcherService, "RegisteredStatusNotifierItems")
                .toStringList();
        // The watcher may be up before the app has registered, which counts as "not yet" and not
        // as a failure.
        if (items.isEmpty())
            return std::nullopt;
        const QString entry = items.last();
        // An entry may join service and path: ":1.7/StatusNotifierItem" splits into ":1.7" and
        // "/StatusNotifierItem". Without a slash the whole entry is the service, and the standard
        // path is used.
        const qsizetype slash = entry.indexOf(u'/');
        if (slash < 0)
            return std::pair(entry, QStringLiteral("/StatusNotifierItem"));
        return std::pair(entry.left(slash), entry.mid(slash));
    }

    // Empty while no item is listed, so it can be polled from the moment the app starts.
    QString tooltip() const
    {
        const auto at = item();
        if (!at)
            return {};
        const QVariant value = property(at->first, at->second, itemInterface, "ToolTip");
        const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
        QString icon, title, text;
        argument.beginStructure();
        argument >> icon;
        argument.beginArray();
        // The icon images are read only to get past them: title and text come after the array in
        // the same structure.
        while (!argument.atEnd()) {
            int w = 0, h = 0;
            QByteArray bytes;
            argument.beginStructure();
            argument >> w >> h >> bytes;
            argument.endStructure();
        }
        argument.endArray();
        argument >> title >> text;
        argument.endStructure();
        // A text beside the title would show up after a bar, so comparing with the bare title also
        // checks that there is no text.
        return text.isEmpty() ? title : title + u'|' + text;
    }

    // The item itself tells where its menu lives, so the path is asked for and not assumed.
    QString menuPath() const
    {
        const auto at = item();
        if (!at)
            return {};
        return qvariant_cast<QDBusObjectPath>(
                   property(at->first, at->second, itemInterface, "Menu"))
            .path();
    }

    // Returns the top-level entries as they are now, or an empty list while the item, its menu or
    // the reply is missing.
    QList<MenuItem> menu() const
    {
        const auto at = item();
        const QString path = menuPath();
        if (!at || path.isEmpty())
            return {};
        QDBusMessage get =
            QDBusMessage::createMethodCall(at->first, path, menuInterface, "GetLayout");
        // Asks from the root, id 0, with no depth limit and with an empty name list, which stands
        // for all properties.
        get << 0 << -1 << QStringList();
        const QDBusMessage reply = bus().call(get, QDBus::Block, 5000);
        // The reply holds a revision number and then the layout, so two arguments are needed and
        // the second is used.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return {};
        QList<MenuItem> children;
        // The root node's own values are dropped; only its children are entries that a user sees.
        readNode(qvariant_cast<QDBusArgument>(reply.arguments().at(1)), &children);
        return children;
    }

    // Finds the entry by the label on show, so the text must be in the language the app runs in.
    // The menu is read again for each choice, because ids from an earlier reading may no longer
    // hold.
    void choose(const QString &label)
    {
        const auto at = item();
        ASSERT_TRUE(at.has_value());
        for (const MenuItem &entry : menu()) {
            if (entry.label != label)
                continue;
            QDBusMessage event =
                QDBusMessage::createMethodCall(at->first, menuPath(), menuInterface, "Event");
            // The arguments are the item's id, the kind of event, its data and a timestamp; a
            // plain click needs no data.
            event << entry.id << QStringLiteral("clicked")
                  << QVariant::fromValue(QDBusVariant(QString())) << uint(0);
            const QDBusMessage reply = bus().call(event, QDBus::Block, 5000);
            // The reply only says that the event was taken. Its effect comes later, so tests wait
            // for that themselves.
            ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage)
                << reply.errorMessage().toStdString();
            // Leaves at the first match, so the failure below is reached only when no entry had
            // the label.
            return;
        }
        FAIL() << "no menu entry " << label.toStdString();
    }

    static QString windowTree()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", DesktopSessionEnvironment::session()->display());
        QProcess tree;
        tree.setProcessEnvironment(env);
        tree.start("xwininfo", {"-root", "-tree"});
        tree.waitForFinished(10000);
        // Error output is added so that a failed check shows why the listing is empty, for example
        // when the display can't be opened.
        return QString::fromLocal8Bit(tree.readAllStandardOutput() + tree.readAllStandardError());
    }
    // Whether a viewable window titled "Halvestra" is on the session's display (the window
    // manager's frame holds it; the app's 1 x 1 leader window does not count).
    static bool windowShown()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", DesktopSessionEnvironment::session()->display());
        const QString listing = windowTree();
        // Captures the window's id, width and height. The title has to match exactly, so other
        // windows on the display are passed over.
        static const QRegularExpression line(
            R"(^\s*(0x[0-9a-f]+) "Halvestra": \(.*\)\s+(\d+)x(\d+))",
            QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(listing); it.hasNext();) {
            const QRegularExpressionMatch window = it.next();
            // Drops the tiny leader window, whose width is 1.
            if (window.captured(2).toInt() <= 1)
                continue;
            QProcess info;
            info.setProcessEnvironment(env);
            // The tree also lists windows that are not on screen, so each candidate is asked for
            // its map state. The loop goes on after a hidden one, since another may be visible.
            info.start("xwininfo", {"-id", window.captured(1)});
            info.waitForFinished(10000);
            if (info.readAllStandardOutput().contains("Map State: IsViewable"))
                return true;
        }
        return false;
    }

    int patches()
    {
        return int(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/availability")).size());
    }
};

TEST_F(TrayOverBus, SignedOutMenuAndQuitWhileHidden)
{
    PlatformSecureKeyValueStorage storage;
    // The language is stored before the app starts, so the expected labels don't depend on the
    // system's locale.
    runSync(storage.write(localeKey, QStringLiteral("en")));
    startWatcherAndHost();
    startApp();
    QStringList seen;
    EXPECT_TRUE(waitUntil(
        [&] {
            // The reading is kept in seen, so a timeout prints the last menu found.
            return (seen = shown(menu())) == QStringList{"Open Halvestra", "-", "Quit Halvestra"};
        },
        30s))
        << seen.join(" | ").toStdString();
    EXPECT_EQ(tooltip(), QStringLiteral("Halvestra, Phone is off"));
    choose(QStringLiteral("Quit Halvestra"));
    // The app was started hidden and has to end by itself, with a normal exit and code 0, not by
    // being killed.
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(TrayOverBus, SignedInMenuSetsTheAvailabilityOnThePbx)
{
    // The stored session makes the app start signed in, without a login in the test.
    storeAppSession(pbx, QStringLiteral("en"));
    startWatcherAndHost();
    startApp();
    // The line with user and number is for reading only, hence the "(off)".
    const QString who = QStringLiteral("Anna Nowak, +48 22 100 10 01 (off)");
    QList<MenuItem> items;
    // Twelve counts separators too: two lines of information, three availabilities, four actions
    // and three separators. It is fatal because the entries are indexed below.
    ASSERT_TRUE(waitUntil([&] { return (items = menu()).size() == 12; }, 30s))
        << shown(items).join(" | ").toStdString();
    QStringList seen = shown(items);
    EXPECT_EQ(seen.mid(0, 1), QStringList{who});
    // Entry 7, the dial entry, is compared with itself, because whether it is off depends on the
    // phone's state at that moment; it is checked on its own below.
    EXPECT_EQ(seen.mid(2),
              (QStringList{"-", "[x] Available", "[ ] Break", "[ ] Offline", "-", seen.value(7),
                           "Open Halvestra", "Settings...", "-", "Quit Halvestra"}));
    // The status line and the tooltip tell the same; Dial waits for a phone that can dial.
    EXPECT_FALSE(items[1].enabled);
    // Tooltip and menu come from separate calls between which the phone may change, so the test
    // waits until the two agree.
    EXPECT_TRUE(waitUntil([&] { return tooltip() == "Halvestra, " + menu().value(1).label; }));
    // One reading of the menu: the phone may move on between two.
    const QList<MenuItem> now = menu();
    const QString status = now.value(1).label;
    // The phone cannot register in this test, so the status may vary; Dial has to be on in exactly
    // these two states.
    const bool canDial = status == u"Ready for calls" || status == u"Connecting to the PBX...";
    EXPECT_EQ(now.value(7).label, QStringLiteral("Dial a number..."));
    EXPECT_EQ(now.value(7).enabled, canDial) << status.toStdString();

    choose(QStringLiteral("Break"));
    // Entry 4 is Break. Its check moves once the PBX has accepted the change, and the request is
    // read after that.
    ASSERT_TRUE(waitUntil([&] { return shown(menu()).value(4) == u"[x] Break"; }, 20s));
    EXPECT_EQ(pbx.server()
                  .requestsTo(QStringLiteral("/api/v1/mobile/availability"))
                  .last()
                  .json()
                  .toObject(),
              (QJsonObject{{"availability", "break"}}));
    EXPECT_EQ(shown(menu()).value(3), QStringLiteral("[ ] Available"));

    // A refusal keeps the check where it was and shows nothing.
    pbx.server().route("PATCH", "/api/v1/mobile/availability", [](const HttpRequest &) {
        return HttpResponse::error(500, QStringLiteral("INTERNAL"), QStringLiteral("Down."));
    });
    // Counted before the choice, so the wait below sees this request and not the earlier one.
    const int before = patches();
    choose(QStringLiteral("Offline"));
    ASSERT_TRUE(waitUntil([&] { return patches() == before + 1; }, 20s));
    // The request has arrived, but its refusal still has to travel back; half a second lets a
    // wrong change show before the menu is read.
    waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(shown(menu()).mid(3, 3), (QStringList{"[ ] Available", "[x] Break", "[ ] Offline"}));

    choose(QStringLiteral("Quit Halvestra"));
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(TrayOverBus, PolishMenuFromTheStoredLanguage)
{
    storeAppSession(pbx, QStringLiteral("pl"));
    startWatcherAndHost();
    startApp();
    QStringList seen;
    EXPECT_TRUE(waitUntil(
        [&] {
            // One reading serves both conditions, so the size and the checked entry belong to the
            // same menu.
            seen = shown(menu());
            return seen.size() == 12 && seen.value(3) == u"[x] Dostępny";
        },
        30s))
        << seen.join(" | ").toStdString();
    // Starts after the dial entry, whose state depends on the phone.
    EXPECT_EQ(seen.mid(8),
              (QStringList{"Otwórz Halvestra", "Ustawienia...", "-", "Zakończ Halvestra"}));
    EXPECT_TRUE(tooltip().startsWith(QStringLiteral("Halvestra, ")));
}

TEST_F(TrayOverBus, WithoutAWatcherTheAppStartsAsUsual)
{
    // The test means something only if no watcher from an earlier test is left on the shared bus.
    ASSERT_FALSE(bus().interface()->isServiceRegistered(watcherService).value());
    // Without the background argument the app has to open its window, which is what the test looks
    // for.
    startApp({});
    // The window comes up on the display; nothing waited for a tray.
    EXPECT_TRUE(waitUntil([&] { return windowShown(); }, 30s)) << windowTree().toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(TrayOverBus, TooltipFollowsTheRegisteredPhoneThroughACall)
{
    // This test needs a real SIP server on the machine and is skipped without one.
    if (!PhoneNetwork::available())
        GTEST_SKIP() << "kamailio or openssl is not installed";
    // Drops the output of the SIP library, which runs inside the test process for the other phone;
    // the sink is cleared again at the end.
    talvenet::Grammar::setOutputSink([](std::string_view) {});
    auto network = std::make_unique<PhoneNetwork>();
    ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
    auto routes = std::make_unique<FakePbxPhone>(pbx);
    // Account 101 is set up before the session is stored and the app started, so the app can
    // register as soon as it comes up.
    network->provision(*routes, QStringLiteral("101"));
    storeAppSession(pbx, QStringLiteral("en"));
    startWatcherAndHost();
    startApp();
    // A real registration has to go through first, hence the longer wait; on failure the server's
    // log is printed too.
    EXPECT_TRUE(waitUntil([&] { return tooltip() == u"Halvestra, Ready for calls"; }, 40s))
        << tooltip().toStdString() << " " << network->kamailio().log().toStdString();
    EXPECT_TRUE(menu().value(7).enabled);

    auto alice = network->peer("alice", 880);
    // This phone only places the call and hangs up; it must not answer anything by itself.
    alice->autoAnswer = false;
    // The caller needs its own registration before it can dial 101.
    ASSERT_TRUE(network->registered(*alice)) << network->kamailio().log().toStdString();
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    // Nothing in the test answers, so the tray calls it a call in progress while it is still
    // coming in.
    EXPECT_TRUE(waitUntil([&] { return tooltip() == u"Halvestra, Call in progress"; }, 20s))
        << tooltip().toStdString();
    EXPECT_EQ(menu().value(1).label, QStringLiteral("Call in progress"));
    EXPECT_FALSE(menu().value(7).enabled);
    alice->call->hangup();
    // The call is dropped before an answer, which the caller sees as failed and not as ended.
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:FAILED"); }, 20s));
    EXPECT_TRUE(waitUntil([&] { return tooltip() == u"Halvestra, Ready for calls"; }, 20s));

    // Started in the background: "Dial a number..." brings the window forward.
    EXPECT_FALSE(windowShown());
    // The window was hidden throughout the call, so a visible one now is the result of this
    // choice.
    choose(QStringLiteral("Dial a number..."));
    EXPECT_TRUE(waitUntil([&] { return windowShown(); }, 20s))
        << shown(menu()).join(" | ").toStdString();
    // The app is stopped before the network it is registered with, so nothing still uses the
    // server while it is taken down.
    app.kill();
    app.waitForFinished(5000);
    // Taken down in reverse order of creation: the caller's phone first, then the PBX routes, and
    // last the network that both were set up with.
    alice.reset();
    routes.reset();
    network.reset();
    talvenet::Grammar::setOutputSink(nullptr);
}
