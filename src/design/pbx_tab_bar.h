/*
 * Declares a tab bar whose geometry functions are public and computed on demand from the current
 * width and text scale, so none of the rectangles is stored.
 */
#pragma once

#include "design/pbx_painted_selector.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

struct PbxTabItem
{
    char32_t icon = 0;
    QString label;
    // The badge is painted only for counts above 0.
    int badgeCount = 0;
    // Words for the accessible name; independent of badgeCount, so set the two together.
    QString badgeLabel;
};

// The phone's bottom tab bar.
class PbxTabBar : public PbxPaintedSelector
{
    Q_OBJECT
public:
    PbxTabBar(QList<PbxTabItem> items, int selected, std::function<void(int)> onSelected,
              QWidget *parent = nullptr);
    void setBottomInset(int inset);
    // The system text scale (setTextScale) as the labels take it: never beyond 1.1.
    qreal effectiveTextScale() const;
    QRectF itemRect(int index) const;
    QRectF iconRect(int index) const;
    QRectF badgeRect(int index) const;
    QRectF indicatorRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    QList<QRectF> choiceSlots() const override;
    QList<QString> choiceNames() const override;

private:
    QList<PbxTabItem> m_items;
    // Extra height under the 55 px of tabs.
    int m_bottomInset = 0;
};

} // namespace halvestra
