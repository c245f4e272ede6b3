#pragma once

#include "runtime/clock/app_clock.h"

#include <QAbstractButton>

#include <memory>

namespace halvestra {

class ProviderContainer;

// The thin bar above every page while the call screen is minimised: the caller, the call time
// (or that it is held or connecting) and "Back"; a tap anywhere returns to the call. It repaints
// itself once a second while shown.
class CallStrip : public QAbstractButton
{
    Q_OBJECT
public:
    // topInset: the height of the system's status area above the app.
    CallStrip(ProviderContainer &container, int topInset, QWidget *parent = nullptr);

    QString callerText() const;
    QString statusText() const;
    bool showsHeldDot() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ProviderContainer &m_container;
    int m_topInset;
    std::shared_ptr<AppClock> m_clock;
    AppTimer m_tick;
};

} // namespace halvestra
