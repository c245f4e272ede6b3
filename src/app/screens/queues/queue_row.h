#pragma once

#include <QDateTime>
#include <QWidget>

namespace halvestra {

class PbxSwitch;
class PbxText;
class ProviderContainer;
struct QueueEntry;
struct QueueWorkState;

// One of the agent's queues: its number and name, its state line and waiting line, a spinner
// while the PBX has not confirmed a change, and a lock for a permanent membership or a login
// switch for the others.
class QueueRow : public QWidget
{
    Q_OBJECT
public:
    // now is the PBX's clock.
    QueueRow(ProviderContainer &container, const QueueEntry &entry, const QueueWorkState &state,
             const QDateTime &now, QWidget *parent = nullptr);

    QString stateLine() const;
    QString waitingLine() const;
    // None for a permanent membership.
    PbxSwitch *loginSwitch() const { return m_switch; }

private:
    PbxText *m_state;
    PbxText *m_waiting;
    PbxSwitch *m_switch = nullptr;
};

} // namespace halvestra
