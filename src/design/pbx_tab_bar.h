#pragma once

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
    int badgeCount = 0;
    QString badgeLabel;
};

// The phone's bottom tab bar.
class PbxTabBar : public QWidget
{
    Q_OBJECT
public:
    PbxTabBar(QList<PbxTabItem> items, int selected, std::function<void(int)> onSelected,
              QWidget *parent = nullptr);
    void setSelected(int index);
    void setBottomInset(int inset);
    // The system text scale; tab labels never grow beyond 1.1.
    void setTextScale(qreal scale);
    qreal effectiveTextScale() const;
    QRectF itemRect(int index) const;
    QRectF iconRect(int index) const;
    QRectF badgeRect(int index) const;
    QRectF indicatorRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncAccessibility();

    QList<PbxTabItem> m_items;
    int m_selected;
    std::function<void(int)> m_onSelected;
    int m_bottomInset = 0;
    qreal m_textScale = 1;
    QList<QWidget *> m_nodes;
};

} // namespace halvestra
