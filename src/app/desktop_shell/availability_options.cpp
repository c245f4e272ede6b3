/*
 * Turns the three employee availabilities into options for a choice list. availabilityOptions()
 * takes the shape of each mark from availabilityPresence(), so the list shows the same shape as
 * other callers of that function get.
 */
#include "app/desktop_shell/availability_options.h"

#include "features/account/availability.h"

#include <QColor>

namespace halvestra {

PresenceShape availabilityPresence(EmployeeAvailability availability)
{
    switch (availability) {
    case EmployeeAvailability::available:
        return PresenceShape::available;
    case EmployeeAvailability::onBreak:
        return PresenceShape::away;
    case EmployeeAvailability::offline:
        return PresenceShape::unavailable;
    }
    // Reached only by a value outside the three enumerators; it counts as unavailable.
    return PresenceShape::unavailable;
}

QList<PbxOption<EmployeeAvailability>> availabilityOptions(const AppLocalizations &l10n)
{
    QList<PbxOption<EmployeeAvailability>> options;
    for (const EmployeeAvailability availability :
         {EmployeeAvailability::available, EmployeeAvailability::onBreak,
          EmployeeAvailability::offline}) {
        const PresenceShape shape = availabilityPresence(availability);
        // The shape is captured by value, so the factory stays usable after the loop has ended and
        // can make a new mark for each parent it is given.
        PbxViewFactory mark = [shape](QWidget *parent) -> QWidget * {
            auto *view = new PresenceMark(shape, 10, parent);
            view->setBackdrop(QColor(Qt::transparent));
            return view;
        };
        options.append(PbxOption<EmployeeAvailability>(
            availability, availabilityLabel(l10n, availability),
            availabilityDetail(l10n, availability), std::move(mark)));
    }
    return options;
}

} // namespace halvestra
