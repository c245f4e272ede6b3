#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace halvestra {

// Offers an ordinary mobile call for a number the PBX does not connect; true when the user
// chose to open the contact card (dismissing counts as no).
QCoro::Task<bool> showHandsetCallSheet(QWidget *context, QString dialable);

} // namespace halvestra
