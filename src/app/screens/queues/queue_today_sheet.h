#pragma once

#include "features/queues/queue_work.h"
#include "runtime/providers/future_provider.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvestra {

class ProviderContainer;

// Today's queue figures as six rows, a banner when the PBX cannot report them, a danger banner
// with "Try again" after a failed first read, or placeholder rows while they load. Earlier
// figures stay on view while they are read again or after a failure.
class QueueTodayFacts : public QWidget
{
    Q_OBJECT
public:
    QueueTodayFacts(const AsyncValue<std::optional<QueueToday>> &value,
                    std::function<void()> tryAgain, QWidget *parent = nullptr);

    // Each row's label and value as shown.
    const QList<std::pair<QString, QString>> &rows() const { return m_rows; }

private:
    QList<std::pair<QString, QString>> m_rows;
};

// "My day": the figures of today, fetched each time the sheet opens, and "Close".
class QueueTodaySheet : public QWidget
{
    Q_OBJECT
public:
    QueueTodaySheet(ProviderContainer &container, std::function<void()> onClose,
                    QWidget *parent = nullptr);

    QueueTodayFacts *facts() const { return m_facts; }

private:
    void render(const AsyncValue<std::optional<QueueToday>> &value);

    ProviderContainer &m_container;
    QVBoxLayout *m_slot;
    QueueTodayFacts *m_facts = nullptr;
};

// Shows "My day" in a panel until it is closed.
QCoro::Task<void> showQueueToday(QWidget *context, ProviderContainer &container);

// The row at the end of the queues list that opens "My day".
QWidget *queueTodayTile(ProviderContainer &container, QWidget *parent);

} // namespace halvestra
