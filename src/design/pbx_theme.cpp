/*
 * Builds the light, dark and blended themes and finds the one that applies to a widget. A host
 * widget's theme lives in a holder object, which is the host's child and is reached through a
 * dynamic property. Lookup climbs from the widget through its parents to the first holder and
 * falls back to one process-wide theme. Both setters also push a matching Qt palette, and both
 * skip the work when the theme is unchanged.
 */
#include "design/pbx_theme.h"

#include "design/pbx_palette.h"

#include <QApplication>
#include <QWidget>

namespace halvestra {

namespace {

PbxTextStyle role(qreal size, int weight, qreal spacing, qreal lineHeight, const QColor &color)
{
    PbxTextStyle s;
    s.size = size;
    s.weight = weight;
    s.letterSpacing = spacing;
    // The height is kept as a ratio of the font size: size 16 with line height 24 gives 1.5.
    s.height = lineHeight / size;
    s.color = color;
    return s;
}

PbxTheme &applicationTheme()
{
    // A mutable copy that starts as the light theme. References handed out to it see later
    // assignments.
    static PbxTheme theme = PbxTheme::light();
    return theme;
}

const char *const holderProperty = "_pbx_theme_holder";

} // namespace

PbxTextTheme PbxTextTheme::from(const PbxColors &c)
{
    // The roles are matched to the struct's fields by position, from displaySmall to labelSmall,
    // so reordering either side alone would silently swap styles.
    return PbxTextTheme{
        role(44, 600, -1.2, 48, c.text),   role(34, 600, -0.9, 40, c.text),
        role(30, 600, -0.6, 36, c.text),   role(24, 600, -0.4, 30, c.text),
        role(22, 600, -0.2, 28, c.text),   role(18, 600, 0, 24, c.text),
        role(16, 600, 0, 22, c.text),      role(16, 400, 0, 24, c.text),
        role(14, 400, 0, 20, c.text),      role(12, 400, 0, 16, c.textMuted),
        role(14, 600, 0, 20, c.text),      role(14, 500, 0, 20, c.text),
        role(12, 500, 0, 16, c.textMuted),
    };
}

PbxTextStyle PbxTextTheme::lead() const
{
    // bodySmall carries the muted text colour, which is borrowed here.
    return bodyLarge.resized(15, 22).withColor(bodySmall.color);
}

PbxTextStyle PbxTextTheme::technical() const
{
    return bodyMedium.mono().resized(13, 20);
}

PbxTextStyle PbxTextTheme::groupHeader() const
{
    return labelLarge.resized(13, 18).withColor(bodySmall.color);
}

PbxTextStyle PbxTheme::buttonLabel() const
{
    return text.labelLarge.resized(15, 20);
}

PbxTheme PbxTheme::build(PbxBrightness brightness, const PbxColors &colors,
                         const PbxShadows &shadows)
{
    return PbxTheme{brightness, colors, shadows, PbxTextTheme::from(colors)};
}

const PbxTheme &PbxTheme::light()
{
    static const PbxTheme theme =
        build(PbxBrightness::light, PbxColors::light(), PbxShadows::light());
    return theme;
}

const PbxTheme &PbxTheme::dark()
{
    static const PbxTheme theme = build(PbxBrightness::dark, PbxColors::dark(), PbxShadows::dark());
    return theme;
}

PbxTheme PbxTheme::lerp(const PbxTheme &a, const PbxTheme &b, double t)
{
    // At or beyond the ends the exact theme is returned, so a finished fade compares equal to its
    // target.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // The text styles are rebuilt from the blended colours. At exactly 0.5 the brightness is
    // already b's.
    PbxTheme result = build(t < 0.5 ? a.brightness : b.brightness, a.colors.lerp(&b.colors, t),
                            a.shadows.lerp(&b.shadows, t));
    // build() leaves the platform at its default, so it has to be carried over.
    result.platform = b.platform;
    return result;
}

const PbxTheme &pbxApplicationTheme()
{
    return applicationTheme();
}

void setPbxApplicationTheme(const PbxTheme &theme)
{
    static bool paletteSet = false;
    // The flag stays false until a QApplication has received the palette. Without it, a first call
    // with the light theme would equal the initial value and return before setting the palette.
    if (paletteSet && applicationTheme() == theme)
        return;
    applicationTheme() = theme;
    // Widgets outside every themed subtree (menus, tooltips) take the theme's colours too.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setPalette(pbxPalette(theme));
        paletteSet = true;
    }
}

PbxThemeHolder::PbxThemeHolder(QWidget *host)
    : QObject(host)
{
    // Stored as a QObject pointer, the same type that of() reads back before its downcast. Nothing
    // else may write this property.
    host->setProperty(holderProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

PbxThemeHolder *PbxThemeHolder::of(const QWidget *host)
{
    const QVariant v = host->property(holderProperty);
    return v.isValid() ? static_cast<PbxThemeHolder *>(v.value<QObject *>()) : nullptr;
}

void PbxThemeHolder::setTheme(const PbxTheme &theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    if (auto *host = qobject_cast<QWidget *>(parent()))
        host->update();
    Q_EMIT themeChanged();
}

const PbxTheme &pbxThemeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const PbxThemeHolder *holder = PbxThemeHolder::of(w))
            return holder->theme();
    }
    return applicationTheme();
}

void setPbxTheme(QWidget *host, const PbxTheme &theme)
{
    PbxThemeHolder *holder = PbxThemeHolder::of(host);
    if (holder && holder->theme() == theme)
        return;
    // The host owns the holder as its QObject parent, so both end together.
    if (!holder)
        holder = new PbxThemeHolder(host);
    // The toolkit's colour roles follow the theme through the subtree, so no scroll area, list or
    // standard control shows the platform's colours.
    host->setPalette(pbxPalette(theme));
    // This comes after the palette change, so slots on themeChanged already find the host's new
    // palette.
    holder->setTheme(theme);
}

} // namespace halvestra
