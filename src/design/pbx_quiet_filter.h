/*
 * Holds the chip items, the selected index and the change callback behind a widget whose height
 * depends on its width. The selection is plain state set from outside; user clicks do not store it
 * here.
 */
#pragma once

#include "design/pbx_choice_item.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

// A wrapping line of low-emphasis chips.
class PbxQuietFilter : public QWidget
{
    Q_OBJECT
public:
    PbxQuietFilter(QList<PbxChoiceItem> items, int selected, std::function<void(int)> onChanged,
                   QWidget *parent = nullptr);
    void setSelected(int index);
    // Takes a width instead of using the current one, because heightForWidth() asks about widths
    // the widget may not have.
    QList<QRectF> chipBoxes(int width) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal chipWidth(int index) const;
    void syncAccessibility();

    QList<PbxChoiceItem> m_items;
    int m_selected;
    std::function<void(int)> m_onChanged;
    QList<QWidget *> m_nodes;
};

} // namespace halvestra
