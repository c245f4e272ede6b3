#pragma once

#include "design/pbx_choice_records.h"
#include "design/presence_mark.h"
#include "features/auth/account_models.h"

#include <QList>

namespace halvestra {

class AppLocalizations;

// The presence mark that shows an availability to the team.
PresenceShape availabilityPresence(EmployeeAvailability availability);

// The three availabilities in the order available, break, offline: label, what it tells the
// team, and a 10-px presence mark.
QList<PbxOption<EmployeeAvailability>> availabilityOptions(const AppLocalizations &l10n);

} // namespace halvestra
