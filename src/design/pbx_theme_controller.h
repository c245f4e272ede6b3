#pragma once

#include "design/pbx_theme.h"
#include "runtime/theme_mode.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QVariantAnimation;
class QWidget;

namespace halvestra {

class SystemColorScheme;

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
