/*
 * Stacks the caller's views in a card in list order, with a divider before each one but the first,
 * so a single view gets none.
 */
#include "design/pbx_group_card.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_icon.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

PbxGroupCard::PbxGroupCard(const QList<QWidget *> &children, int dividerIndent, QWidget *parent)
    : QWidget(parent)
    , m_box(newPbxCard())
{
    m_box->setClipsChildren(true);
    QVBoxLayout *column = fillWithColumn(this, m_box);
    column->setContentsMargins(1, 1, 1, 1);
    for (int i = 0; i < children.size(); ++i) {
        if (i > 0)
            column->addWidget(new PbxRowDivider(dividerIndent));
        // Adding a view to the layout gives it a new parent, which from then on deletes it.
        column->addWidget(children[i]);
    }
}

} // namespace halvestra
