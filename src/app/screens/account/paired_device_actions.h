#pragma once

#include <QCoroTask>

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

} // namespace halvestra
