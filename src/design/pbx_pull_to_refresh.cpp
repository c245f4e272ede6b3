/*
 * Watches a scroll area's viewport and turns upward wheel travel or a downward finger drag at the
 * top into one refresh. Both inputs go through pull(), which fires at a threshold and then stays
 * latched until the pull is reset.
 */
#include "design/pbx_pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTouchEvent>
#include <QWheelEvent>

namespace halvestra {

PbxPullToRefresh::PbxPullToRefresh(QAbstractScrollArea *area, std::function<void()> onRefresh)
    : QObject(area)
    , m_area(area)
    , m_onRefresh(std::move(onRefresh))
{
    // Without this attribute Qt does not deliver touch events to the widget.
    area->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    area->viewport()->installEventFilter(this);
}

bool PbxPullToRefresh::atTop() const
{
    const QScrollBar *bar = m_area->verticalScrollBar();
    // Also true for a list too short to scroll, whose minimum and maximum are equal.
    return bar->value() <= bar->minimum();
}

void PbxPullToRefresh::pull(int travel, int threshold)
{
    m_pulled = travel;
    if (m_fired || m_pulled < threshold)
        return;
    // Latched before the call, so events handled during the refresh cannot start it again.
    m_fired = true;
    m_onRefresh();
}

bool PbxPullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (dy > 0 && atTop()) {
            // Wheel steps add up: three notches of 120 reach 360 and fire on the third.
            pull(m_pulled + dy, wheelThreshold);
        } else {
            // Scrolling down, or up inside the list, starts the next pull afresh.
            m_pulled = 0;
            m_fired = false;
        }
        break;
    }
    case QEvent::TouchBegin: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        m_touchStart = touch->points().isEmpty() ? 0 : touch->points().first().position().y();
        m_pulled = 0;
        m_fired = false;
        // Accepting the begin event is what makes Qt send the updates and the end of this touch.
        event->accept();
        return true;
    }
    case QEvent::TouchUpdate: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        // Finger travel is measured from the start, not summed: from y 100 to y 180 gives 80,
        // which fires.
        if (!touch->points().isEmpty() && atTop())
            pull(int(touch->points().first().position().y() - m_touchStart), touchThreshold);
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        m_pulled = 0;
        m_fired = false;
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvestra
