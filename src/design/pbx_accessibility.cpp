/*
 * Gives custom-painted widgets accessible nodes of their own. A widget's role and selected state
 * are kept on it as dynamic properties and its action as a child object, and the node built by the
 * factory reads them back when it is queried. Setting a role is what brings a widget in: it
 * installs the factory and drops a node that no longer fits. Widgets without a role are left to
 * the toolkit. A control that paints several buttons itself can have one unpainted child widget
 * for each.
 */
#include "design/pbx_accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace halvestra {

namespace {

const char *const roleProperty = "_pbx_a11y_role";
const char *const selectedProperty = "_pbx_a11y_selected";

// The action of a view, kept as its child so it goes with it.
class PbxAccessibleAction : public QObject
{
public:
    PbxAccessibleAction(QWidget *owner, QString name, std::function<void()> run)
        : QObject(owner)
        , name(std::move(name))
        , run(std::move(run))
    {
        // The class declares no Q_OBJECT, so the object name is what lets actionOf() tell this
        // child from the others.
        setObjectName(QStringLiteral("pbx-a11y-action"));
    }

    QString name;
    std::function<void()> run;
};

PbxAccessibleAction *actionOf(const QWidget *widget)
{
    // Direct children only, because a view nested in this one may carry an action of its own.
    return widget->findChild<PbxAccessibleAction *>(QStringLiteral("pbx-a11y-action"),
                                                    Qt::FindDirectChildrenOnly);
}

class PbxAccessibleWidget : public QAccessibleWidget
{
public:
    PbxAccessibleWidget(QWidget *w, QAccessible::Role role)
        : QAccessibleWidget(w, role)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const PbxAccessibleRole r = pbxAccessibleRole(widget());
        if (r == PbxAccessibleRole::hidden)
            s.invisible = true;
        if (r == PbxAccessibleRole::liveRegion)
            s.active = true;
        if (pbxAccessibleSelected(widget())) {
            s.selected = true;
            s.checked = true;
            s.checkable = true;
        }
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    // A view's own action replaces the inherited list, though doAction() still passes other names
    // on to the base class.
    QStringList actionNames() const override
    {
        if (const PbxAccessibleAction *action = actionOf(widget()))
            return {action->name};
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (const PbxAccessibleAction *action = actionOf(widget());
            action && action->name == name) {
            action->run();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // One node: its parts are not read separately.
    int childCount() const override
    {
        // Read from the property at each query. Text, heading, group, menu and dialog keep their
        // children as nodes.
        const PbxAccessibleRole r = pbxAccessibleRole(widget());
        if (r == PbxAccessibleRole::container || r == PbxAccessibleRole::hidden ||
            r == PbxAccessibleRole::button || r == PbxAccessibleRole::image ||
            r == PbxAccessibleRole::liveRegion || r == PbxAccessibleRole::menuItem)
            return 0;
        return QAccessibleWidget::childCount();
    }
};

QAccessible::Role toQt(PbxAccessibleRole role)
{
    switch (role) {
    case PbxAccessibleRole::text:
        return QAccessible::StaticText;
    case PbxAccessibleRole::heading:
        return QAccessible::Heading;
    case PbxAccessibleRole::button:
        return QAccessible::Button;
    case PbxAccessibleRole::hidden:
        return QAccessible::NoRole;
    case PbxAccessibleRole::container:
    case PbxAccessibleRole::group:
        return QAccessible::Grouping;
    case PbxAccessibleRole::liveRegion:
        return QAccessible::Notification;
    case PbxAccessibleRole::image:
        return QAccessible::Graphic;
    case PbxAccessibleRole::menu:
        return QAccessible::PopupMenu;
    case PbxAccessibleRole::menuItem:
        return QAccessible::RadioButton;
    case PbxAccessibleRole::dialog:
        return QAccessible::Dialog;
    }
    return QAccessible::Client;
}

// Returning null lets the toolkit go on to its other factories and its own nodes, so only widgets
// with a role get one of ours.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (!w)
        return nullptr;
    const QVariant v = w->property(roleProperty);
    if (!v.isValid())
        return nullptr;
    return new PbxAccessibleWidget(w, toQt(PbxAccessibleRole(v.toInt())));
}

void ensureFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// An invisible node that gives a painted part of a control its own accessible button.
QWidget *accessibleNode(QWidget *parent)
{
    auto *node = new QWidget(parent);
    // The node lies over the painted part, so without this it would take the clicks meant for the
    // control.
    node->setAttribute(Qt::WA_TransparentForMouseEvents);
    setPbxAccessibleRole(node, PbxAccessibleRole::button);
    // A child added to a parent already on screen stays hidden until it is shown, and a hidden
    // widget is reported as invisible.
    node->show();
    return node;
}

} // namespace

void setPbxAccessibleRole(QWidget *widget, PbxAccessibleRole role)
{
    ensureFactory();
    // The property goes first: the query below may run factory(), which reads it.
    widget->setProperty(roleProperty, int(role));
    // A name or text set before the role made the toolkit build and keep a node of its own for
    // the widget (or ours of an earlier role): drop it, so the next query builds the right one.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    // A node keeps the role it was built with, so a change from text to heading needs a new one. A
    // change from container to group does not: both map to Grouping, and childCount() reads the
    // property live.
    if (node && (!dynamic_cast<PbxAccessibleWidget *>(node) || node->role() != toQt(role)))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
}

PbxAccessibleRole pbxAccessibleRole(const QWidget *widget)
{
    const QVariant v = widget->property(roleProperty);
    // A widget without a role counts as a container here, although factory() builds no node for
    // it.
    return v.isValid() ? PbxAccessibleRole(v.toInt()) : PbxAccessibleRole::container;
}

void setPbxAccessibleSelected(QWidget *widget, bool selected)
{
    widget->setProperty(selectedProperty, selected);
}

bool pbxAccessibleSelected(const QWidget *widget)
{
    return widget->property(selectedProperty).toBool();
}

bool isKeyboardFocusReason(Qt::FocusReason reason)
{
    // A plain setFocus() carries OtherFocusReason, which is how focus given by code comes to
    // count.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
}

void syncPbxAccessibleNodes(QWidget *parent, QList<QWidget *> &nodes, const QList<QString> &names,
                            int selected, const QList<QRectF> &rects)
{
    // Nodes are added and removed at the end, so the others stay the same objects: going from
    // three names to two deletes the third node and renames the first two.
    while (nodes.size() > names.size())
        delete nodes.takeLast();
    while (nodes.size() < names.size())
        nodes.append(accessibleNode(parent));
    for (int i = 0; i < names.size(); ++i) {
        nodes[i]->setAccessibleName(names[i]);
        setPbxAccessibleSelected(nodes[i], i == selected);
        // A name without a rect leaves its node where it was. Rects are rounded outwards: an
        // extent from 10.4 to 20.2 becomes 10 to 21.
        if (i < rects.size())
            nodes[i]->setGeometry(rects[i].toAlignedRect());
    }
}

void setUpPbxPaintedButton(QAbstractButton *button, const QString &label)
{
    button->setText(label);
    // The node reports only the accessible name, so the button's text alone would leave it
    // nameless.
    button->setAccessibleName(label);
    setPbxAccessibleRole(button, PbxAccessibleRole::button);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
}

void setPbxAccessibleHint(QWidget *widget, const QString &hint)
{
    widget->setAccessibleDescription(hint);
}

void setPbxAccessibleAction(QWidget *widget, const QString &name, std::function<void()> run)
{
    // The old action goes first, so a view has one at most; with an empty run nothing takes its
    // place.
    delete actionOf(widget);
    if (run)
        new PbxAccessibleAction(widget, name, std::move(run));
}

void announcePbxChange(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace halvestra
