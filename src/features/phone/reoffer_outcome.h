#pragma once

#include <QObject>

namespace halvestra {

// The outcome of one re-offer of a call, for a coroutine to await with waitForSignal: the SIP
// session reports success through a callback, at most once.
class ReofferOutcome : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void succeed()
    {
        if (m_done)
            return;
        m_done = true;
        Q_EMIT succeeded();
    }
    bool isDone() const { return m_done; }

Q_SIGNALS:
    void succeeded();

private:
    bool m_done = false;
};

} // namespace halvestra
