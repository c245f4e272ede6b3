#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

namespace halvestra {

// A row of choices painted by the widget itself (the segmented control, the tab bar): the
// selection, the tap that reports a choice (also the selected one), the text scale, and one
// accessible node per choice over its slot.
class PbxPaintedSelector : public QWidget
{
    Q_OBJECT
public:
    void setSelected(int index);
    int selected() const { return m_selected; }
    void setTextScale(qreal scale);

protected:
    PbxPaintedSelector(int selected, std::function<void(int)> onSelected, QWidget *parent);

    // Where each choice takes taps, and what it is called, in the choices' order.
    virtual QList<QRectF> choiceSlots() const = 0;
    virtual QList<QString> choiceNames() const = 0;
    // Subclasses call this once their choices are set, and whenever the slots move.
    void syncAccessibility();
    qreal textScale() const { return m_textScale; }

    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_selected;
    std::function<void(int)> m_onSelected;
    qreal m_textScale = 1;
    QList<QWidget *> m_nodes;
};

} // namespace halvestra
