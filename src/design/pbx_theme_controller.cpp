#include "design/pbx_theme_controller.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

namespace halvestra {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

QVariant unwrap(QVariant value)
{
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

QString toWire(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

ThemeMode parseThemeMode(const QString &wire)
{
    if (wire == QLatin1String("light"))
        return ThemeMode::light;
    if (wire == QLatin1String("dark"))
        return ThemeMode::dark;
    if (wire == QLatin1String("system"))
        return ThemeMode::system;
    throw std::invalid_argument("Unknown theme mode: " + wire.toStdString());
}

std::optional<PbxBrightness> brightnessFromColorScheme(const QVariant &value)
{
    const QVariant inner = unwrap(value);
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok ||
        (inner.metaType().id() != QMetaType::UInt && inner.metaType().id() != QMetaType::Int))
        return std::nullopt;
    if (scheme == 1)
        return PbxBrightness::dark;
    if (scheme == 2)
        return PbxBrightness::light;
    return std::nullopt;
}

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
{}

void SystemColorScheme::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearance << colorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        setPreferred(brightnessFromColorScheme(reply.arguments().first()));
    });
}

void SystemColorScheme::onSettingChanged(const QString &ns, const QString &key,
                                         const QDBusVariant &value)
{
    if (ns == appearance && key == colorSchemeKey)
        setPreferred(brightnessFromColorScheme(value.variant()));
}

void SystemColorScheme::setPreferred(std::optional<PbxBrightness> value)
{
    if (value == m_preferred)
        return;
    m_preferred = value;
    Q_EMIT changed();
}

PbxThemeController::PbxThemeController(QWidget *host, SystemColorScheme *system)
    : QObject(host)
    , m_host(host)
    , m_system(system)
    , m_fade(new QVariantAnimation(this))
{
    m_fade->setDuration(fadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QEasingCurve::Linear);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { apply(PbxTheme::lerp(m_from, m_to, v.toDouble())); });
    if (m_system)
        connect(m_system, &SystemColorScheme::changed, this, [this] { retarget(true); });
    m_to = targetBrightness() == PbxBrightness::dark ? PbxTheme::dark() : PbxTheme::light();
    apply(m_to);
}

PbxBrightness PbxThemeController::targetBrightness() const
{
    switch (m_mode) {
    case ThemeMode::light:
        return PbxBrightness::light;
    case ThemeMode::dark:
        return PbxBrightness::dark;
    case ThemeMode::system:
        break;
    }
    return (m_system ? m_system->preferred() : std::nullopt).value_or(PbxBrightness::light);
}

void PbxThemeController::setMode(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    retarget(true);
}

const PbxTheme &PbxThemeController::current() const
{
    return m_current;
}

bool PbxThemeController::animating() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void PbxThemeController::retarget(bool animate)
{
    const PbxTheme &target =
        targetBrightness() == PbxBrightness::dark ? PbxTheme::dark() : PbxTheme::light();
    if (target == m_to)
        return;
    m_fade->stop();
    // A fade interrupted half-way continues from what is on screen.
    m_from = m_current;
    m_to = target;
    if (!animate) {
        apply(m_to);
        return;
    }
    m_fade->start();
}

void PbxThemeController::apply(const PbxTheme &theme)
{
    m_current = theme;
    if (m_host)
        setPbxTheme(m_host, theme);
    if (m_drivesApplication)
        setPbxApplicationTheme(theme);
    Q_EMIT themeChanged();
}

} // namespace halvestra
