#pragma once

#include "design/pbx_choice_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace halvestra {

class ProviderContainer;
struct PairedDevice;

// Confirms another device of the number and tells the outcome in a snack while the view is
// still shown; the list is read again either way.
QCoro::Task<void> confirmPairedPhone(QWidget *view, ProviderContainer &container,
                                     PairedDevice device);

// Asks first, then disconnects another device like confirmPairedPhone.
QCoro::Task<void> revokePairedPhone(QWidget *view, ProviderContainer &container,
                                    PairedDevice device);

// What is asked before this device leaves its number.
struct ThisDeviceQuestion
{
    QString title;
    QString body;
    QString confirmLabel;
    char32_t icon = 0;
    QList<PbxConfirmationPoint> points;
};

// Asks first, then disconnects this device (signed out when the PBX agrees); returns at once.
// `refused` hears false as the attempt starts and true when the PBX refused it, only while the
// view is shown.
void disconnectThisDeviceAfterAsking(QWidget *view, ProviderContainer &container,
                                     ThisDeviceQuestion question,
                                     std::function<void(bool refused)> refused);

} // namespace halvestra
