#pragma once

#include "design/pbx_choice_item.h"
#include "design/pbx_painted_selector.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

// The segmented control: equal segments when every label fits an equal share, else segments
// in proportion to their labels; compact (labels scaled down) when even those do not fit.
class PbxSegmented : public PbxPaintedSelector
{
    Q_OBJECT
public:
    PbxSegmented(QList<PbxChoiceItem> items, int selected, std::function<void(int)> onChanged,
                 QWidget *parent = nullptr);
    // Label widths grow with the surrounding text scale (setTextScale).

    qreal naturalWidth(int index) const;
    enum class Mode { equal, proportional, compact };
    Mode mode() const;
    // The rows' slots (segment boxes lie 1.5 inside them at the sides and 3 above and below).
    QList<QRectF> segmentSlots() const;
    QList<QRectF> segmentBoxes() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    QList<QRectF> choiceSlots() const override { return segmentSlots(); }
    QList<QString> choiceNames() const override;

private:
    QList<PbxChoiceItem> m_items;
};

} // namespace halvestra
