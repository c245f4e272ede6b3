#pragma once

#include "app/desktop_shell/desktop_location.h"

#include <QWidget>

namespace halvestra {

class DesktopRail;
class ProviderContainer;

// The wide window: the rail on the left and the area of the section beside it.
class DesktopWideLayout : public QWidget
{
    Q_OBJECT
public:
    DesktopWideLayout(ProviderContainer &container, const DesktopLocation &location, int shellWidth,
                      QWidget *parent = nullptr);
    DesktopRail *rail() const { return m_rail; }
    QWidget *area() const { return m_area; }
    // A new location the layout is kept for: the calls area follows its view.
    void follow(const DesktopLocation &location);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DesktopRail *m_rail;
    QWidget *m_area = nullptr;
};

} // namespace halvestra
