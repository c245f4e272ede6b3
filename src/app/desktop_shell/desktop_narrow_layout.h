#pragma once

#include "app/desktop_shell/desktop_location.h"

#include <QWidget>

namespace halvestra {

class ProviderContainer;

// The narrow window shows one pane: the call, a detail screen, or the mobile app shell around
// the section's phone-sized screen.
class DesktopNarrowLayout : public QWidget
{
    Q_OBJECT
public:
    DesktopNarrowLayout(ProviderContainer &container, const DesktopLocation &location,
                        bool callOnScreen, QWidget *parent = nullptr);
    QWidget *pane() const { return m_pane; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_pane;
};

} // namespace halvestra
