/*
 * Puts a single empty state in a row whose alignment flag keeps it at its own size in the middle
 * instead of stretching it over the pane.
 */
#include "app/desktop_shell/desktop_empty_pane.h"

#include "design/pbx_empty_state.h"

#include <QHBoxLayout>

namespace halvestra {

DesktopEmptyPane::DesktopEmptyPane(char32_t icon, const QString &title, const QString &body,
                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("empty-pane"));
    auto *row = new QHBoxLayout(this);
    auto *state = new PbxEmptyState(icon, title, body, this);
    state->setMaximumWidth(420);
    row->addWidget(state, 0, Qt::AlignCenter);
}

} // namespace halvestra
