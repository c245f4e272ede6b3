#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

namespace halvestra {

// The loading placeholder of a list: rows of an avatar block, two bars and a short trailing bar,
// optionally under a short label bar. Hidden from assistive technology; fades in when shown.
class SkeletonRows : public QWidget
{
    Q_OBJECT
public:
    SkeletonRows(int count, bool leadingLabel, bool squareAvatars, bool shrinkWrap,
                 QWidget *parent = nullptr);

    // What the placeholder draws, top to bottom, at its present width.
    struct Item
    {
        enum class Kind { label, row, divider };
        Kind kind;
        QRectF rect;
    };
    QList<Item> items() const;

    int rowCount() const { return m_count; }
    bool leadingLabel() const { return m_leadingLabel; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int contentHeight() const;

    int m_count;
    bool m_leadingLabel;
    bool m_squareAvatars;
    qreal m_opacity = 0;
};

} // namespace halvestra
