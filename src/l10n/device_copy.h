#pragma once

#include <QString>
#include <QStringView>

namespace halvestra {

class AppLocalizations;
struct DeviceText;

// Every sentence that names the user's device, in four forms: computer or phone wording, English
// or Polish (the table is l10n/texts/device_texts.cpp). The wording follows the running system
// (AppLocalizations::onDevice), never the window width. A small value made per use; the
// localisation object must outlive it (the ones from lookupAppLocalizations live for the whole
// run).
class DeviceCopy
{
public:
    DeviceCopy(const AppLocalizations &l10n, bool desktop);

    const AppLocalizations &l10n() const { return *m_l10n; }
    bool desktop() const { return m_desktop; }

    // Phone errors.
    QString errorInsecureCalls() const;
    QString errorMicrophone() const;

    // PBX link and certificates.
    QString linkInsecureTransport() const;
    QString linkCertificateRejected() const;
    QString linkGatewayCertificateRejected() const;
    QString linkHttpsUnreachable() const;
    QString linkCertificateChanged() const;
    QString linkNoCertificate() const;
    QString linkCertificateAskAdmin() const;
    QString linkCertificateChangedBody() const;
    QString linkHttpsBody() const;
    QString offlineBody() const;
    QString loginFirstUseTrust() const;
    QString noticeFirstUseTrust() const;
    QString collabLinkCertificateChanged() const;
    QString collabLinkNoCertificate() const;

    // Connecting, session and devices.
    QString addressCheckNetwork() const;
    QString pairLinkReplaces(const QString &current, const QString &newNumber) const;
    QString pairLinkExpired() const;
    QString sessionEnded() const;
    QString historyConnectingNote() const;
    QString languageSystem() const;
    QString devicesError() const;
    QString deviceDisconnectError() const;
    QString deviceTrustForbidden() const;

    // Limited content access.
    QString contentLimitedNotice(const QString &date) const;
    QString contentLimitedNoticeUndated() const;
    QString contentLimitedNoticeBody() const;
    QString contentConfirmPortal() const;
    QString contentConfirmPhoneOne(const QString &device) const;
    QString contentConfirmPhoneMany(const QString &devices) const;
    QString contentConfirmPhoneUnnamed() const;
    QString contentConfirmBothOne(const QString &device) const;
    QString contentConfirmBothMany(const QString &devices) const;
    QString contentConfirmNoneTitle() const;
    QString contentConfirmNoneBody(const QString &date) const;
    QString contentConfirmNoneBodyUndated() const;
    QString contentHiddenUntilConfirmed() const;

    // Chat and files.
    QString chatNotSaved() const;
    QString chatAttachmentLost() const;
    QString chatVoiceDenied() const;
    QString threadGone() const;
    QString filesPickerFailed() const;
    QString filesFolderHoldsOlder() const;
    QString filesCannotOpen() const;
    QString filesLocalFileMissing() const;
    QString filesEmptyBody() const;

private:
    QString pick(const DeviceText &forms) const;

    const AppLocalizations *m_l10n;
    bool m_desktop;
};

} // namespace halvestra
