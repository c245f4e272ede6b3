#pragma once

#include <QAbstractButton>

namespace halvestra {

class PressHold;

// A button that reports holding it as a long press instead of a tap: the release that ends a
// long press clicks nothing.
class LongPressButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit LongPressButton(QWidget *parent = nullptr);

Q_SIGNALS:
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PressHold *m_hold;
};

} // namespace halvestra
