#pragma once

#include <QDateTime>
#include <QList>

class QWidget;

namespace halvestra {

struct ClientContact;
struct QueueWorkState;

// The callers waiting now, in the PBX's order, named from the client book, each with the time
// waited on the PBX's clock (marked from 90 seconds on); or why the list cannot be shown.
QList<QWidget *> waitingRows(QWidget *context, const QueueWorkState &state, const QDateTime &now,
                             const QList<ClientContact> &clients);

} // namespace halvestra
