#pragma once

#include "runtime/clock/app_clock.h"

#include <QWidget>

class QAbstractButton;

namespace halvestra {

class PbxText;
class ProviderContainer;

// The app's own 40-px title bar on Windows: a drag region with the product name and the live
// call status, and the minimise, maximise and close caption buttons.
class DesktopWindowsTitleBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 40;

    explicit DesktopWindowsTitleBar(ProviderContainer &container, QWidget *parent = nullptr);
    ~DesktopWindowsTitleBar() override;

    // The call status shown now; empty without a call.
    QString status() const;
    bool ticking() const { return m_tick.isActive(); }
    QAbstractButton *captionButton(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    PbxText *m_status;
    QList<QAbstractButton *> m_captions;
    AppTimer m_tick;
};

} // namespace halvestra
