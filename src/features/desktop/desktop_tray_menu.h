#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

class AppLocalizations;
struct AuthState;
struct PhoneState;
enum class EmployeeAvailability;

// One entry of the tray menu. `checked` none makes a plain entry, a value a check-box entry.
struct DesktopTrayEntry
{
    bool separator = false;
    QString key; // reported when the entry is chosen
    QString label;
    bool enabled = true;
    std::optional<bool> checked;

    static DesktopTrayEntry separatorEntry() { return {true, {}, {}, false, std::nullopt}; }
    bool operator==(const DesktopTrayEntry &) const = default;
};

// The phone's state in one line, for the tooltip and the menu.
QString trayStatus(const AppLocalizations &l10n, const PhoneState &phone);
// The whole tray menu in its order.
QList<DesktopTrayEntry> desktopTrayEntries(const AppLocalizations &l10n, const AuthState &auth,
                                           const PhoneState &phone);
// "availability:onBreak" and the like: the prefix, then the value's name.
QString trayAvailabilityKey(EmployeeAvailability availability);
// The availability a chosen key names, none for any other key.
std::optional<EmployeeAvailability> parseTrayAvailabilityKey(const QString &key);

} // namespace halvestra
