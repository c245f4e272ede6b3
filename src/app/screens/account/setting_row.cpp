/*
 * Builds a settings row that acts as one button: a left click released inside it, or Return, Enter
 * or Space, ends in activate(), which runs the action with the row itself. Whether there is an
 * action is settled at construction and decides the enabled state, focus and cursor.
 */
#include "app/screens/account/setting_row.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>

namespace halvestra {

SettingRow::SettingRow(const QString &label, QWidget *value, const QString &valueText,
                       std::function<void(QWidget *)> action, QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    auto *labelView = new PbxText(label);
    labelView->setStyleFn([](const PbxTheme &t) { return t.text.bodyLarge; });
    labelView->setMaxLines(1);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(8);
    // The label takes all spare width, which pushes the value and the chevron to the end.
    row->addWidget(labelView, 1, Qt::AlignVCenter);
    row->addWidget(value, 0, Qt::AlignVCenter);
    row->addWidget(
        new PbxIcon(lucide::chevronRight, 18, [](const PbxTheme &t) { return t.colors.textMuted; }),
        0, Qt::AlignVCenter);
    setMinimumHeight(52);
    setEnabled(hasAction());
    setFocusPolicy(hasAction() ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(hasAction() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setAccessibleName(label + QStringLiteral(": ") + valueText);
}

void SettingRow::activate()
{
    // Checked here as well because activate() is public and may be called on a disabled row.
    if (m_action && isEnabled())
        m_action(this);
}

void SettingRow::mousePressEvent(QMouseEvent *event)
{
    // Taken here so the release comes back to this row.
    event->setAccepted(event->button() == Qt::LeftButton && hasAction());
}

void SettingRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row cancels the click, as with an ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void SettingRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        activate();
        return;
    }
    // Other keys go to QWidget, which ignores them so that they reach the parent.
    QWidget::keyPressEvent(event);
}

} // namespace halvestra
