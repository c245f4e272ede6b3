/*
 * Builds the call part of the window title from the phone state and a given time, so the caller
 * must ask again for the running time to advance.
 */
#include "app/desktop/desktop_call_status.h"

#include "features/phone/elapsed_time.h"
#include "features/phone/phone_state.h"
#include "l10n/app_localizations.h"

namespace halvestra {

std::optional<QString> desktopCallStatus(const AppLocalizations &l10n, const PhoneState &phone,
                                         const QDateTime &now)
{
    switch (phone.status) {
    case PhoneStatus::incoming:
        return l10n.phoneIncomingCall();
    case PhoneStatus::answering:
    case PhoneStatus::calling:
    case PhoneStatus::inCall: {
        // A consultation for a conference keeps the plain call word.
        const bool consultation = phone.transferStatus != TransferStatus::idle &&
                                  phone.consultationPurpose == ConsultationPurpose::transfer;
        const QString word =
            consultation ? l10n.desktopTitleConsultation() : l10n.desktopTitleCall();
        // Without a connection time, as while dialling, the word stands alone.
        if (!phone.connectedAt)
            return word;
        return word + QStringLiteral(", ") + desktopElapsed(*phone.connectedAt, now);
    }
    default:
        return std::nullopt;
    }
}

} // namespace halvestra
