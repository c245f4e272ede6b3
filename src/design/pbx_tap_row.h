#pragma once

#include <QWidget>

#include <functional>

namespace halvestra {

// A painted row that acts as one button: it takes focus with Tab, shows the pointing cursor and
// runs its tap on a left click released inside it, or on Return, Enter or Space.
class PbxTapRow : public QWidget
{
    Q_OBJECT
public:
    PbxTapRow(std::function<void()> onTap, QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
};

} // namespace halvestra
