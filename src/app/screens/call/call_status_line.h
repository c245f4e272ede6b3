#pragma once

#include "features/phone/phone_state.h"
#include "runtime/clock/app_clock.h"

#include <QWidget>

#include <memory>

namespace halvestra {

class AppLocalizations;

// The call's progress under the caller: "Answering...", "Connecting..." or "Connected, 04:12".
// It ticks once a second and repaints itself alone, only while there is a call time to show.
class CallStatusLine : public QWidget
{
    Q_OBJECT
public:
    CallStatusLine(PhoneState state, std::shared_ptr<AppClock> clock, QWidget *parent);

    static QString textOf(const AppLocalizations &l10n, const PhoneState &state,
                          const QDateTime &now);
    // Live: the connected call's time, drawn brighter after a green dot.
    static bool isLive(const PhoneState &state);
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PhoneState m_state;
    std::shared_ptr<AppClock> m_clock;
    AppTimer m_tick;
};

} // namespace halvestra
