#pragma once

#include <QWidget>

namespace halvestra {

// What a message list shows while its first page loads: six rounded bars from the bottom up,
// the first, third and fifth at the right as own bubbles would stand. Hidden from assistive
// technology.
class ThreadSkeleton : public QWidget
{
    Q_OBJECT
public:
    explicit ThreadSkeleton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvestra
