#pragma once

#include <QDateTime>
#include <QWidget>

namespace halvestra {

class PbxText;
class ProviderContainer;
struct QueueWork;
struct QueueWorkState;

// The agent's status: on a break (with "Back to work"), in wrap-up after a queue call (with its
// countdown), or ready (with how many queues can ring, "Take a break" and "Log out of all").
// Read out to screen readers whenever it changes.
class QueueStatusCard : public QWidget
{
    Q_OBJECT
public:
    enum class Form { onBreak, wrapUp, ready };

    // state holds a snapshot; now is the PBX's clock.
    QueueStatusCard(ProviderContainer &container, const QueueWorkState &state, const QDateTime &now,
                    const QString &primaryNumber, QWidget *parent = nullptr);

    // The form the snapshot asks for at the PBX time now.
    static Form formFor(const QueueWork &work, const QDateTime &now);
    // Moves the running clock on to now; the rest of the card stays as it is.
    void advance(const QueueWork &work, const QDateTime &now);

    Form form() const { return m_form; }
    QString title() const;
    // The running clock at the end of the title line; empty when none.
    QString clock() const;

private:
    Form m_form;
    PbxText *m_title = nullptr;
    PbxText *m_clock = nullptr;
};

} // namespace halvestra
