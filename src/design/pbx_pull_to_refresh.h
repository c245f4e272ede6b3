#pragma once

#include <QObject>

#include <functional>

class QAbstractScrollArea;

namespace halvestra {

// Pull-to-refresh for a scrolling list: pulling past its top, with a finger or the mouse wheel,
// runs the refresh once per pull. Qt has no such gesture of its own.
class PbxPullToRefresh : public QObject
{
    Q_OBJECT
public:
    // Wheel travel (in eighths of a degree, three notches) or finger travel (px) past the top.
    static constexpr int wheelThreshold = 360;
    static constexpr int touchThreshold = 80;

    PbxPullToRefresh(QAbstractScrollArea *area, std::function<void()> onRefresh);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool atTop() const;
    void pull(int travel, int threshold);

    QAbstractScrollArea *m_area;
    std::function<void()> m_onRefresh;
    int m_pulled = 0;
    bool m_fired = false; // this pull already ran the refresh
    qreal m_touchStart = 0;
};

} // namespace halvestra
