/*
 * Turns the theme mode and the system preference into a target theme and moves the host towards
 * it. A mode change or a system signal leads to retarget(), which starts a linear fade from 0 to
 * 1. Each fade step blends m_from and m_to and passes the result to apply(), the one place that
 * records the current theme, hands it on and emits themeChanged.
 */
#include "design/pbx_theme_controller.h"

#include "platform/portal/system_color_scheme.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

namespace halvestra {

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
    // The first theme is applied at once, without a fade.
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
    // A missing or destroyed system source counts as no preference, which gives light.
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
    // The comparison is with the destination, not with what is on screen, so a repeated request
    // during a fade does not restart it.
    if (target == m_to)
        return;
    // The step handler reads m_from and m_to each time, so both are replaced only while the fade
    // is stopped.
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
    // The flag is read on each call, so switching it on takes effect from the next applied theme.
    if (m_drivesApplication)
        setPbxApplicationTheme(theme);
    Q_EMIT themeChanged();
}

} // namespace halvestra
