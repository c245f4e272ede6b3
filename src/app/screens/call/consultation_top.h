#pragma once

#include "features/phone/phone_state.h"
#include "runtime/clock/app_clock.h"

#include <QWidget>

#include <memory>

namespace halvestra {

class PbxText;
class ProviderContainer;

// The head of the call screen during a consultation: the waiting caller with the time on hold,
// then the colleague being consulted with the consultation's progress. Each second it updates
// its two time texts, and nothing else.
class ConsultationTop : public QWidget
{
    Q_OBJECT
public:
    // Roomy shows the target's avatar and leaves more space (the keypad is closed).
    ConsultationTop(ProviderContainer &container, PhoneState state, bool roomy, QWidget *parent);

    // The colleague's number and department, when the target label names a colleague.
    QString colleagueLine() const;
    QString statusText() const;
    QString holdTime() const;

private:
    void tick();
    void showColleague();

    ProviderContainer &m_container;
    PhoneState m_state;
    std::shared_ptr<AppClock> m_clock;
    PbxText *m_holdTime;
    PbxText *m_colleague;
    PbxText *m_status;
    AppTimer m_tick;
};

} // namespace halvestra
