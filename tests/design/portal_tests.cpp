/*
 * Runs the system colour scheme client against a fake settings portal on a private session bus.
 * Starting the client sends one Read, whose late answer turns the theme dark; a SettingChanged
 * signal then turns it light. The controller passes both changes on to the host widget as fades,
 * so the test waits first for the preference and then for the animation to end.
 */
#include "design/pbx_theme.h"
#include "design/pbx_theme_controller.h"
#include "platform/portal/system_color_scheme.h"

#include "support/private_bus/private_session_bus.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QWidget>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// A stand-in for the desktop's settings portal on the test session bus.
class FakeSettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 1;
    int reads = 0;

    // Borrowed, not owned. It must be set before the object is registered, because Read sends its
    // replies through it.
    QDBusConnection *bus = nullptr;

public Q_SLOTS:
    void Read(const QString &ns, const QString &key, const QDBusMessage &message)
    {
        // Counted before the arguments are checked, so a refused request would show up in the
        // total too.
        ++reads;
        // This turns off Qt's automatic reply, so both paths below have to send one themselves or
        // the caller would wait until its timeout.
        message.setDelayedReply(true);
        if (ns != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            bus->send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no")));
            return;
        }
        // The portal answers with the value wrapped in a second variant.
        bus->send(message.createReply(QVariant::fromValue(
            QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme)))))));
    }
};

} // namespace

TEST(SystemColorSchemeTest, ReadsThePortalWithoutBlockingAndFollowsItsChanges)
{
    PrivateSessionBus privateBus;
    if (privateBus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    // The portal has a connection of its own, so the client's calls really cross the bus.
    QDBusConnection client =
        QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("portal-client"));
    QDBusConnection bus =
        QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("fake-portal"));
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(bus.isConnected());
    FakeSettingsPortal portal;
    portal.bus = &bus;
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots));

    QWidget host;
    SystemColorScheme system;
    PbxThemeController controller(&host, &system);
    system.start(client);
    // Start-up paints first: the answer arrives later.
    EXPECT_EQ(controller.current(), PbxTheme::light());
    ASSERT_TRUE(waitUntil([&] { return system.preferred() == PbxBrightness::dark; }));
    ASSERT_TRUE(waitUntil([&] { return !controller.animating(); }));
    EXPECT_EQ(pbxThemeOf(&host), PbxTheme::dark());
    // Still one after the fade: the preference came from a single request, without polling.
    EXPECT_EQ(portal.reads, 1);

    // The signal is built by hand because the fake declares no signal of its own. Its value sits
    // in one variant, whereas Read's answer has two, so the client has to cope with both depths.
    QDBusMessage changed = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(QVariant(2u)));
    ASSERT_TRUE(bus.send(changed));
    ASSERT_TRUE(waitUntil([&] { return system.preferred() == PbxBrightness::light; }));
    ASSERT_TRUE(waitUntil([&] { return !controller.animating(); }));
    EXPECT_EQ(pbxThemeOf(&host), PbxTheme::light());

    // Connection names are shared by the whole process, and connecting again under a known name
    // returns the existing connection, so both names are given up here.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
}

#include "portal_tests.moc"
