#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

namespace halvestra {

// How much applying chat events may do before it lets the event loop turn: one slice of events
// plus the cache write and state update after them stays within one frame. What a write costs
// per event is learnt from the writes before, so a slice ends before its write would overrun.
class ApplyBudget
{
public:
    // `writeCost`: nanoseconds per event of the latest writes, shared by the runs of one engine.
    explicit ApplyBudget(qint64 &writeCost);

    // A new slice: the event loop has just turned.
    void restart();
    // No room for another event in this slice. A new slice always takes at least one.
    bool spent() const;
    // An event joined the slice's write.
    void took() { ++m_taken; }
    // The slice's events are about to be written.
    void writing();
    // They are written: the cost per event is learnt and the slice goes on with nothing taken.
    void written();

    // The time one slice may hold the event loop, its write included.
    static constexpr qint64 sliceNanos = 10'000'000;
    // The cost assumed before any write was measured.
    static constexpr qint64 firstWriteCost = 100'000;

private:
    qint64 &m_writeCost;
    QElapsedTimer m_clock;
    qint64 m_writeStart = 0;
    int m_taken = 0;
};

} // namespace halvestra
