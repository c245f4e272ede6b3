#pragma once

class QWidget;

namespace halvestra {

// What a custom-painted view is for assistive technology.
enum class PbxAccessibleRole {
    text,
    heading,
    button,
    // Excluded from the accessibility tree (decorative marks).
    hidden,
    // One node that reads its parts together.
    container,
    // Announced whenever its name changes.
    liveRegion,
    image,
    menu,
    menuItem,
    dialog,
};

void setPbxAccessibleRole(QWidget *widget, PbxAccessibleRole role);
PbxAccessibleRole pbxAccessibleRole(const QWidget *widget);
// Selected / checked state reported for buttons, chips, tabs and menu rows.
void setPbxAccessibleSelected(QWidget *widget, bool selected);
bool pbxAccessibleSelected(const QWidget *widget);
// Tells screen readers that a live region's text changed.
void announcePbxChange(QWidget *widget);

} // namespace halvestra
