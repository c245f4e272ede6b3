/*
 * Picks the localized text for a failed API call or a failed link to the PBX. API errors go
 * through an ordered chain of tests in which the first match wins, while link failures map one to
 * one. Pairing links put one special case in front of the general API mapping.
 */
#include "l10n/api_messages.h"

#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"
#include "platform/link/pbx_link.h"

namespace halvestra {

QString pbxUnreachableMessage(const AppLocalizations &l10n)
{
    return l10n.apiPbxUnreachable();
}

QString apiErrorMessage(const AppLocalizations &l10n, const ApiException &error)
{
    const QString &code = error.code();
    // Tested before the status, so a rejected certificate that also has status 0 is not reported
    // as unreachable.
    if (error.isCertificateRejected())
        return l10n.onDevice().linkCertificateRejected();
    if (error.statusCode() == 0)
        return pbxUnreachableMessage(l10n);
    if (code == u"MOBILE_PAIRING_CODE_INVALID")
        return l10n.apiPairingCodeInvalid();
    if (code == u"MOBILE_PAIRING_CODE_EXPIRED")
        return l10n.apiPairingCodeExpired();
    if (code == u"MOBILE_PAIRING_CODE_USED")
        return l10n.apiPairingCodeUsed();
    if (code == u"MOBILE_INVALID_CREDENTIALS")
        return l10n.apiInvalidCredentials();
    if (code == u"MOBILE_ACCESS_DISABLED")
        return l10n.apiAccessDisabled();
    if (code == u"MOBILE_INSECURE_TRANSPORT")
        return l10n.onDevice().linkInsecureTransport();
    // Comes after the named codes: a 429 carrying one of them gets that code's more specific text.
    if (error.statusCode() == 429)
        return l10n.apiTooManyAttempts();
    return l10n.apiSomethingWentWrong();
}

QString pairingLinkErrorMessage(const AppLocalizations &l10n, const ApiException &error)
{
    // Expired and used codes share one text here, unlike in apiErrorMessage; an invalid code still
    // gets its general text.
    if (error.code() == u"MOBILE_PAIRING_CODE_EXPIRED" ||
        error.code() == u"MOBILE_PAIRING_CODE_USED")
        return l10n.onDevice().pairLinkExpired();
    return apiErrorMessage(l10n, error);
}

QString pbxLinkMessage(const AppLocalizations &l10n, PbxLinkFailure failure)
{
    const DeviceCopy copy = l10n.onDevice();
    switch (failure) {
    case PbxLinkFailure::unreachable:
        return pbxUnreachableMessage(l10n);
    case PbxLinkFailure::noCertificate:
        return copy.linkNoCertificate();
    case PbxLinkFailure::certificateChanged:
        return copy.linkCertificateChanged();
    case PbxLinkFailure::certificateRejected:
        return copy.linkCertificateRejected();
    case PbxLinkFailure::httpsUnreachable:
        return copy.linkHttpsUnreachable();
    case PbxLinkFailure::insecureAddress:
        return copy.errorInsecureCalls();
    case PbxLinkFailure::gatewayCertificateRejected:
        return copy.linkGatewayCertificateRejected();
    }
    // Reached only by a value outside the listed enumerators, which yields an empty string.
    return {};
}

} // namespace halvestra
