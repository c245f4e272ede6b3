#pragma once

#include <QWidget>

namespace halvestra {

class PhoneStatusBanner;
class ProviderContainer;

// The call's progress as one status line at the bottom of a column; a click opens the call
// section.
class DesktopCallLine : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopCallLine(ProviderContainer &container, QWidget *parent = nullptr);
    PhoneStatusBanner *banner() const { return m_banner; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void open();

    ProviderContainer &m_container;
    PhoneStatusBanner *m_banner;
};

} // namespace halvestra
