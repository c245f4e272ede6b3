#pragma once

#include "design/pbx_theme.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QVariant;
class QVariantAnimation;
class QWidget;
class QDBusVariant;

namespace halvestra {

enum class ThemeMode { system, light, dark };
QString toWire(ThemeMode mode);
ThemeMode parseThemeMode(const QString &wire);

// The desktop's colour-scheme preference as the freedesktop settings portal reports it
// ("org.freedesktop.appearance" / "color-scheme": 1 prefers dark, 2 prefers light, 0 none).
// The value may arrive wrapped in one or two variants; anything unreadable is no preference.
std::optional<PbxBrightness> brightnessFromColorScheme(const QVariant &value);

// Follows the portal's colour scheme without blocking: one asynchronous read at start and the
// portal's change signal afterwards. Without a portal the preference stays unknown.
class SystemColorScheme : public QObject
{
    Q_OBJECT
public:
    explicit SystemColorScheme(QObject *parent = nullptr);
    std::optional<PbxBrightness> preferred() const { return m_preferred; }
    // Starts listening on the session bus; safe to call when there is none.
    void start();
    // For tests and for platforms that learn the preference another way.
    void setPreferred(std::optional<PbxBrightness> value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    std::optional<PbxBrightness> m_preferred;
};

// Chooses the theme by the mode and cross-fades a host's theme over 200 ms when it changes.
class PbxThemeController : public QObject
{
    Q_OBJECT
public:
    explicit PbxThemeController(QWidget *host, SystemColorScheme *system = nullptr);

    ThemeMode mode() const { return m_mode; }
    void setMode(ThemeMode mode);
    // The brightness the mode resolves to now ("system" without a known preference: light).
    PbxBrightness targetBrightness() const;
    const PbxTheme &current() const;
    bool animating() const;
    static constexpr int fadeMs = 200;
    // Also makes the host's theme the application theme (for widgets outside it: menus).
    void setDrivesApplicationTheme(bool on) { m_drivesApplication = on; }

Q_SIGNALS:
    void themeChanged();

private:
    void retarget(bool animate);
    void apply(const PbxTheme &theme);

    QPointer<QWidget> m_host;
    QPointer<SystemColorScheme> m_system;
    ThemeMode m_mode = ThemeMode::system;
    PbxTheme m_from;
    PbxTheme m_to;
    PbxTheme m_current;
    QVariantAnimation *m_fade = nullptr;
    bool m_drivesApplication = false;
};

} // namespace halvestra
