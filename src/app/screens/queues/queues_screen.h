#pragma once

#include "runtime/clock/app_clock.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class QScrollArea;

namespace halvestra {

class ProviderContainer;
class QueueWorkController;

// The "/queues" page: the agent's status card, the notices about failed or unconfirmed changes,
// the queues with a login switch each, the callers waiting now and the entry to today's
// figures. It polls the queue work while shown and ticks every second so its clocks move.
class QueuesScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds tickInterval{1};

    explicit QueuesScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~QueuesScreen() override;

    // The body as built last; rebuilt on every change and tick.
    QWidget *content() const { return m_content; }
    // What pulling the list down does: load the queue work again.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    QWidget *buildBody();
    QWidget *buildList(QWidget *parent);

    ProviderContainer &m_container;
    // Read once, so the same object hears stopPolling at teardown.
    QPointer<QueueWorkController> m_controller;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    AppTimer m_tick;
};

} // namespace halvestra
