/*
 * Turns taps on a self-painted row into reported choices and keeps its accessible nodes over the
 * slots. A tap only calls the callback; the highlight moves when the owner answers with
 * setSelected(), which does not report back.
 */
#include "design/pbx_painted_selector.h"

#include "design/pbx_accessibility.h"

#include <QMouseEvent>

namespace halvestra {

PbxPaintedSelector::PbxPaintedSelector(int selected, std::function<void(int)> onSelected,
                                       QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_onSelected(std::move(onSelected))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // No nodes are made here, since the slots and names are pure virtual until the subclass is
    // constructed.
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
}

void PbxPaintedSelector::setSelected(int index)
{
    m_selected = index;
    syncAccessibility();
    update();
}

void PbxPaintedSelector::setTextScale(qreal scale)
{
    m_textScale = scale;
    update();
    syncAccessibility();
}

void PbxPaintedSelector::mouseReleaseEvent(QMouseEvent *event)
{
    const QList<QRectF> slots = choiceSlots();
    for (int i = 0; i < slots.size(); ++i) {
        // Where slots overlap, the earlier choice wins; a release outside them reports nothing.
        if (slots[i].contains(event->position())) {
            if (m_onSelected)
                m_onSelected(i);
            return;
        }
    }
}

void PbxPaintedSelector::resizeEvent(QResizeEvent *)
{
    syncAccessibility();
}

void PbxPaintedSelector::syncAccessibility()
{
    syncPbxAccessibleNodes(this, m_nodes, choiceNames(), m_selected, choiceSlots());
}

} // namespace halvestra
