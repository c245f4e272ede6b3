#pragma once

#include "features/auth/account_models.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace halvestra {

class ApiClient;
class AppLocalizations;
class ProviderContainer;

// "Available", "Break", "Offline".
QString availabilityLabel(const AppLocalizations &l10n, EmployeeAvailability availability);
// What the availability tells the team, one sentence.
QString availabilityDetail(const AppLocalizations &l10n, EmployeeAvailability availability);

using IdentityUpdater = std::function<void(std::shared_ptr<const MobileIdentity>)>;

// Asks the PBX for the availability and hands the identity it returns to the updater. False
// without a client or when the PBX refuses (an ApiException); other failures pass on.
QCoro::Task<bool> setAvailabilityWith(std::shared_ptr<ApiClient> client, IdentityUpdater update,
                                      EmployeeAvailability availability);

// setAvailabilityWith over the signed-in client and the sign-in state, with busy(true) before
// and busy(false) after, also when a failure passes through.
QCoro::Task<bool> setDesktopAvailability(ProviderContainer &container,
                                         EmployeeAvailability availability,
                                         std::function<void(bool)> busy);

} // namespace halvestra
