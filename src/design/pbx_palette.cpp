/*
 * Maps the theme's colour tokens onto the toolkit's palette roles. The active and inactive groups
 * are filled first with the same colours, and the disabled group is then built from muted tokens
 * and copies of the active ones. The result is a plain value: it does not follow a later theme
 * change, so the function has to be called again for a new theme.
 */
#include "design/pbx_palette.h"

#include "design/pbx_theme.h"

namespace halvestra {

QPalette pbxPalette(const PbxTheme &theme)
{
    const PbxColors &c = theme.colors;
    QPalette p;
    // Filling both groups alike keeps a window's colours unchanged when it loses activation.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.background);
        p.setColor(group, QPalette::WindowText, c.text);
        p.setColor(group, QPalette::Base, c.surface);
        p.setColor(group, QPalette::AlternateBase, c.muted);
        p.setColor(group, QPalette::Text, c.text);
        p.setColor(group, QPalette::PlaceholderText, c.textSubtle);
        p.setColor(group, QPalette::Button, c.surface);
        p.setColor(group, QPalette::ButtonText, c.text);
        p.setColor(group, QPalette::BrightText, c.onPrimary);
        // Selections use the soft primary pair, so the highlight and the text on it must be
        // changed together.
        p.setColor(group, QPalette::Highlight, c.primarySoft);
        p.setColor(group, QPalette::HighlightedText, c.onPrimarySoft);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.primaryPressed);
        p.setColor(group, QPalette::ToolTipBase, c.brand);
        p.setColor(group, QPalette::ToolTipText, c.onBrand);
        // The shades the toolkit draws frames and bevels with.
        p.setColor(group, QPalette::Light, c.surface);
        p.setColor(group, QPalette::Midlight, c.muted);
        p.setColor(group, QPalette::Mid, c.border);
        p.setColor(group, QPalette::Dark, c.outline);
        p.setColor(group, QPalette::Shadow, c.shadow);
    }
    p.setColor(QPalette::Disabled, QPalette::Window, c.background);
    // Disabled fields take the same token as AlternateBase, so plain and alternate rows share one
    // colour there.
    p.setColor(QPalette::Disabled, QPalette::Base, c.muted);
    p.setColor(QPalette::Disabled, QPalette::Button, c.muted);
    // Placeholder and real text share one colour once a control is disabled.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, c.textMuted);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.muted);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c.textMuted);
    // These roles look the same in a disabled control. They are read back from the active group,
    // so this loop has to run after the first one.
    for (const QPalette::ColorRole role :
         {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow,
          QPalette::Link, QPalette::ToolTipBase, QPalette::ToolTipText, QPalette::AlternateBase,
          QPalette::BrightText})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    return p;
}

} // namespace halvestra
