#include "design/pbx_theme.h"
#include "design/pbx_theme_controller.h"
#include "platform/portal/system_color_scheme.h"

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

    QDBusConnection *bus = nullptr;

public Q_SLOTS:
    void Read(const QString &ns, const QString &key, const QDBusMessage &message)
    {
        ++reads;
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
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (run under scripts/test-env.sh)";
    // The portal has a connection of its own, so the client's calls really cross the bus.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    ASSERT_TRUE(bus.isConnected());
    FakeSettingsPortal portal;
    portal.bus = &bus;
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        GTEST_SKIP() << "a settings portal already runs on this bus";
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots));

    QWidget host;
    SystemColorScheme system;
    PbxThemeController controller(&host, &system);
    system.start();
    // Start-up paints first: the answer arrives later.
    EXPECT_EQ(controller.current(), PbxTheme::light());
    ASSERT_TRUE(waitUntil([&] { return system.preferred() == PbxBrightness::dark; }));
    ASSERT_TRUE(waitUntil([&] { return !controller.animating(); }));
    EXPECT_EQ(pbxThemeOf(&host), PbxTheme::dark());
    EXPECT_EQ(portal.reads, 1);

    QDBusMessage changed = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(QVariant(2u)));
    ASSERT_TRUE(bus.send(changed));
    ASSERT_TRUE(waitUntil([&] { return system.preferred() == PbxBrightness::light; }));
    ASSERT_TRUE(waitUntil([&] { return !controller.animating(); }));
    EXPECT_EQ(pbxThemeOf(&host), PbxTheme::light());

    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

#include "portal_tests.moc"
