/*
 * Builds the tray menu and its status line from the sign-in and phone states, keeping nothing
 * between calls. Each call makes the whole list anew; signed out, it shrinks to open and quit.
 * Availability entries carry keys that parseTrayAvailabilityKey resolves by building the same keys
 * again and comparing, so both directions share one spelling.
 */
#include "features/desktop/desktop_tray_menu.h"

#include "features/account/availability.h"
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/phone/phone_number_format.h"
#include "features/phone/phone_state.h"
#include "l10n/app_localizations.h"

namespace halvestra {

namespace {

// Sets both the menu order and the keys that can be parsed: a value not listed here is neither
// offered nor recognised.
constexpr EmployeeAvailability trayAvailabilities[] = {
    EmployeeAvailability::available, EmployeeAvailability::onBreak, EmployeeAvailability::offline};

QString availabilityName(EmployeeAvailability availability)
{
    switch (availability) {
    case EmployeeAvailability::available:
        return QStringLiteral("available");
    case EmployeeAvailability::onBreak:
        return QStringLiteral("onBreak");
    case EmployeeAvailability::offline:
        return QStringLiteral("offline");
    }
    return {};
}

DesktopTrayEntry plain(QString key, QString label, bool enabled = true)
{
    return {false, std::move(key), std::move(label), enabled, std::nullopt};
}

} // namespace

QString trayStatus(const AppLocalizations &l10n, const PhoneState &phone)
{
    // The first match wins: a call hides an error, and an error hides the status, so a ready phone
    // with an error is shown as unreachable.
    if (phone.hasCallStatus())
        return l10n.trayCallInProgress();
    if (phone.error)
        return l10n.trayPhoneUnreachable();
    if (phone.status == PhoneStatus::ready)
        return l10n.trayReady();
    if (phone.status == PhoneStatus::idle)
        return l10n.trayPhoneOff();
    return l10n.trayConnecting();
}

QList<DesktopTrayEntry> desktopTrayEntries(const AppLocalizations &l10n, const AuthState &auth,
                                           const PhoneState &phone)
{
    QList<DesktopTrayEntry> entries;
    // The identity is tested too because it is dereferenced below; without one the menu is the
    // signed-out one.
    const bool signedIn = auth.kind == AuthKind::signedIn && auth.identity;
    if (signedIn) {
        const MobileIdentity &identity = *auth.identity;
        const QString number = formatPhoneNumber(identity.primaryNumber);
        entries.append(plain(
            QStringLiteral("who"),
            identity.person ? l10n.trayWho(identity.person->displayName, number) : number, false));
        entries.append(plain(QStringLiteral("status"), trayStatus(l10n, phone), false));
        // Availability belongs to the person, so an identity without one gets neither these
        // entries nor their separator.
        if (identity.person) {
            entries.append(DesktopTrayEntry::separatorEntry());
            for (EmployeeAvailability availability : trayAvailabilities) {
                // checked holds a value even when false, which makes each of these a check-box
                // entry. A person whose availability is not in the table leaves them all unticked.
                entries.append({false, trayAvailabilityKey(availability),
                                availabilityLabel(l10n, availability), true,
                                identity.person->availability == availability});
            }
        }
        entries.append(DesktopTrayEntry::separatorEntry());
        // Dialling is offered while the phone is still connecting; in any other status but ready
        // the entry stays visible and disabled.
        const bool canDial =
            phone.status == PhoneStatus::ready || phone.status == PhoneStatus::connecting;
        entries.append(plain(QStringLiteral("dial"), l10n.trayDial(), canDial));
    }
    entries.append(plain(QStringLiteral("open"), l10n.trayOpen()));
    if (signedIn)
        entries.append(plain(QStringLiteral("settings"), l10n.traySettings()));
    entries.append(DesktopTrayEntry::separatorEntry());
    entries.append(plain(QStringLiteral("quit"), l10n.trayQuit()));
    return entries;
}

QString trayAvailabilityKey(EmployeeAvailability availability)
{
    return QStringLiteral("availability:") + availabilityName(availability);
}

std::optional<EmployeeAvailability> parseTrayAvailabilityKey(const QString &key)
{
    for (EmployeeAvailability availability : trayAvailabilities) {
        // "availability:onBreak" fails against the first value and matches the second; "dial"
        // matches none.
        if (key == trayAvailabilityKey(availability))
            return availability;
    }
    return std::nullopt;
}

} // namespace halvestra
