#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

namespace halvestra {

// How much of a run of chat events one slice applies before the event loop turns: the slice's
// events, their cache write and the state update after it stay well within one frame, and a
// slice is long enough that its one transaction does not rewrite the same pages too often.
// What the write costs per event is learnt from the slices before, so a slice stops taking
// events before its write would overrun.
class ApplyBudget
{
public:
    // `writeCost`: nanoseconds per event of the latest writes, kept by the engine across runs.
    explicit ApplyBudget(qint64 &writeCost);

    // A new slice: the event loop has just turned.
    void restart();
    // No room for another event in this slice. A slice always has room for its first event.
    bool spent() const;
    // An event joined the slice's write.
    void took() { ++m_taken; }
    // The slice's events are about to be written.
    void writing();
    // They are written: the cost per event is learnt; the slice goes on with nothing taken.
    void written();

    // The time one slice may hold the event loop, its write included.
    static constexpr qint64 sliceNanos = 12'000'000;
    // The cost assumed before any write was measured.
    static constexpr qint64 firstWriteCost = 50'000;

private:
    qint64 &m_writeCost;
    QElapsedTimer m_clock;
    qint64 m_writeStart = 0;
    int m_taken = 0;
};

} // namespace halvestra
