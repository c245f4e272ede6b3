#pragma once

#include "features/chat/message.h"

#include <QAbstractButton>
#include <QDateTime>

#include <functional>

namespace halvestra {

// The line under a thread's root message: how many replies and when the last came; a tap opens
// the thread. Now comes from the app clock through the owner. The parent must already sit below
// a localisation scope.
class ThreadLink : public QAbstractButton
{
    Q_OBJECT
public:
    ThreadLink(const ThreadSummary &summary, const QDateTime &now, std::function<void()> onOpen,
               QWidget *parent);

    QString countText() const { return m_count; }
    QString timeText() const { return m_time; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_count;
    QString m_time;
};

} // namespace halvestra
