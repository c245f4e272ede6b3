#pragma once

#include "design/pbx_colors.h"
#include "design/pbx_shadows.h"
#include "design/pbx_text_style.h"
#include "platform/portal/brightness.h"

#include <QObject>

class QWidget;

namespace halvestra {

// The thirteen text roles and the styles derived from them.
struct PbxTextTheme
{
    PbxTextStyle displaySmall;
    PbxTextStyle headlineLarge;
    PbxTextStyle headlineMedium;
    PbxTextStyle headlineSmall;
    PbxTextStyle titleLarge;
    PbxTextStyle titleMedium;
    PbxTextStyle titleSmall;
    PbxTextStyle bodyLarge;
    PbxTextStyle bodyMedium;
    PbxTextStyle bodySmall;
    PbxTextStyle labelLarge;
    PbxTextStyle labelMedium;
    PbxTextStyle labelSmall;

    // Lead paragraph under a screen title.
    PbxTextStyle lead() const;
    // Addresses, fingerprints, identifiers.
    PbxTextStyle technical() const;
    // Section labels.
    PbxTextStyle groupHeader() const;

    static PbxTextTheme from(const PbxColors &colors);
    bool operator==(const PbxTextTheme &) const = default;
};

// The platform whose look and keys the views follow: the real host (Linux) unless a test sets
// another.
enum class PbxTargetPlatform { host, macos, windows };

struct PbxTheme
{
    PbxBrightness brightness = PbxBrightness::light;
    PbxColors colors;
    PbxShadows shadows;
    PbxTextTheme text;
    PbxTargetPlatform platform = PbxTargetPlatform::host;

    bool isDark() const { return brightness == PbxBrightness::dark; }
    // The label style of buttons.
    PbxTextStyle buttonLabel() const;

    static const PbxTheme &light();
    static const PbxTheme &dark();
    static PbxTheme build(PbxBrightness brightness, const PbxColors &colors,
                          const PbxShadows &shadows);
    // The cross-fade between two themes; brightness switches at the half-way point.
    static PbxTheme lerp(const PbxTheme &a, const PbxTheme &b, double t);

    bool operator==(const PbxTheme &) const = default;
};

// The theme in effect for a widget: the one set on it or on its nearest ancestor, else the
// application's theme.
const PbxTheme &pbxThemeOf(const QWidget *widget);
inline const PbxColors &pbxColorsOf(const QWidget *widget)
{
    return pbxThemeOf(widget).colors;
}
// Gives a subtree its own theme and repaints it.
void setPbxTheme(QWidget *host, const PbxTheme &theme);
// The application's theme (used where no widget up the tree carries one).
void setPbxApplicationTheme(const PbxTheme &theme);
const PbxTheme &pbxApplicationTheme();

// Announces theme changes for a host so views that cache measurements can refresh them.
class PbxThemeHolder : public QObject
{
    Q_OBJECT
public:
    explicit PbxThemeHolder(QWidget *host);
    const PbxTheme &theme() const { return m_theme; }
    void setTheme(const PbxTheme &theme);
    static PbxThemeHolder *of(const QWidget *host);

Q_SIGNALS:
    void themeChanged();

private:
    PbxTheme m_theme;
};

} // namespace halvestra
