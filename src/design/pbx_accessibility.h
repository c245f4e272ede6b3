#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <Qt>

#include <functional>

class QAbstractButton;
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
    // A named group whose parts stay nodes of their own (a row of buttons).
    group,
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
// Focus that came from the keyboard (or from code) shows the focus highlight; focus from a
// click or from activating the window does not.
bool isKeyboardFocusReason(Qt::FocusReason reason);

// Keeps one invisible accessible button per painted part of a control: as many nodes (children of
// `parent`) as names, each named, selected where its index is `selected`, and laid over its rect.
void syncPbxAccessibleNodes(QWidget *parent, QList<QWidget *> &nodes, const QList<QString> &names,
                            int selected, const QList<QRectF> &rects);

// A custom-painted button's label (its text and accessible name), button role, pointing cursor
// and keyboard focus.
void setUpPbxPaintedButton(QAbstractButton *button, const QString &label);

// What activating a view does, read after its name ("Open thread"); empty takes it away.
void setPbxAccessibleHint(QWidget *widget, const QString &hint);
// An action assistive technology can run on a custom-painted view; the name is one of
// QAccessibleActionInterface's (its press action for a tap) or a label of our own. An empty run
// takes it away.
void setPbxAccessibleAction(QWidget *widget, const QString &name, std::function<void()> run);

// Tells screen readers that a live region's text changed.
void announcePbxChange(QWidget *widget);

} // namespace halvestra
