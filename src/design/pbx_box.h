#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace halvestra {

struct PbxTheme;

// A rounded, filled, optionally outlined surface that holds a layout: the frame of cards,
// banners and notices. Colours follow the theme in effect.
class PbxBox : public QWidget
{
    Q_OBJECT
public:
    using ColorFn = std::function<QColor(const PbxTheme &)>;
    explicit PbxBox(ColorFn fill, qreal radius, QWidget *parent = nullptr);

    void setFill(ColorFn fill);
    void setBorder(ColorFn border, qreal width = 1);
    void setRadius(qreal radius);
    // Top corners only (sheets).
    void setTopCornersOnly(bool on);
    // Clips the children to the rounded shape.
    void setClipsChildren(bool on);
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMask();

    ColorFn m_fill;
    ColorFn m_border;
    qreal m_borderWidth = 0;
    qreal m_radius;
    bool m_topOnly = false;
    bool m_clip = false;
};

// The outlined surface card that groups rows and facts (radius 16).
PbxBox *newPbxCard();
// Lays `inner` over the whole of `owner` and returns a column inside `inner`, without margins or
// spacing.
QVBoxLayout *fillWithColumn(QWidget *owner, QWidget *inner);

} // namespace halvestra
