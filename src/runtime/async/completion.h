#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace halvestra {

// A one-shot event that coroutines wait for: complete() wakes every waiter once, and a waiter
// that comes later does not wait at all.
class Completion : public QObject
{
    Q_OBJECT
public:
    void complete();
    bool isComplete() const { return m_complete; }

Q_SIGNALS:
    void completed();

private:
    bool m_complete = false;
};

// Waits until the completion completes (or is destroyed).
QCoro::Task<void> waitFor(std::shared_ptr<Completion> completion);

} // namespace halvestra
