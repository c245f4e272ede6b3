#pragma once

#include "app/screens/queues/queue_status_card.h"
#include "design/pbx_button.h"
#include "design/pbx_text.h"
#include "features/queues/queue_work.h"
#include "runtime/clock/app_clock.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

namespace halvestra {

class PbxSwitch;
class ProviderContainer;
class QueueWorkController;

// The agent's desk for call queues in the desktop calls area: the login in each queue with a
// switch, all queues at once, the break with its reason, the wrap-up after a call, the callers
// waiting now and the day's own figures. It holds one share of the queue work's polling while it
// lives and ticks every second: the tick moves the clocks and shows or drops the wrap-up card
// without making the rows anew, so focus, hover and switches stay.
class DesktopQueuesView : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds tickInterval{1};
    // The side column: 320 px from a 640-px body on, else 42 % of the body.
    static int sideWidthFor(int bodyWidth);

    explicit DesktopQueuesView(ProviderContainer &container, QWidget *parent = nullptr);
    ~DesktopQueuesView() override;

    // The body under the header as built last: placeholder, empty state or the two columns.
    QWidget *body() const { return m_body; }
    QWidget *sideColumn() const { return m_side; }
    // The header's status text ("Logged in to 1 of 2", or the break); empty when none.
    QString headerStatus() const;
    // "Take a break" or "Back to work" in the header; null without a header status.
    PbxButton *breakButton() const { return m_breakButton; }
    PbxButton *loginAllButton() const { return m_loginAll; }
    PbxButton *logoutAllButton() const { return m_logoutAll; }
    QList<PbxSwitch *> switches() const;
    QueueStatusCard *statusCard() const { return m_card; }
    // The Now cells of the queues and the Waiting cells of the callers, as shown.
    QStringList nowCells() const;
    QStringList waitingClocks() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void tick();
    QDateTime now() const;
    void buildHeaderStatus();
    QWidget *buildBody();
    QWidget *buildMain(QWidget *parent);
    QWidget *buildSide(QWidget *parent);
    QWidget *queueTable(QWidget *parent);
    QWidget *waitingTable(QWidget *parent);
    void placeCard();
    QString nowText(const QueueEntry &entry) const;
    QString breakText() const;

    ProviderContainer &m_container;
    // Read once, so the same object hears stopPolling at the end.
    QPointer<QueueWorkController> m_controller;
    AppTimer m_tick;
    QHBoxLayout *m_headerStatus;
    QPointer<QWidget> m_headerContent;
    QPointer<PbxText> m_breakLine;
    QPointer<PbxButton> m_breakButton;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_side;
    QPointer<QVBoxLayout> m_cardSlot;
    QPointer<QueueStatusCard> m_card;
    QPointer<PbxButton> m_loginAll;
    QPointer<PbxButton> m_logoutAll;
    QList<std::pair<QPointer<PbxText>, QueueEntry>> m_nowCells;
    QList<std::pair<QPointer<PbxText>, QDateTime>> m_waitingCells;
};

} // namespace halvestra
