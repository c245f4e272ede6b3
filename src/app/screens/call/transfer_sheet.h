#pragma once

#include "features/phone/phone_state.h"

#include <QCoroTask>

class QWidget;

namespace halvestra {

class ProviderContainer;

// The transfer screen as a bottom sheet over the window (phones): 88 % of the height, completing
// when the sheet has closed.
QCoro::Task<void> showTransferSheet(QWidget *context, ProviderContainer &container,
                                    ConsultationPurpose purpose);

} // namespace halvestra
