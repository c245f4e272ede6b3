/*
 * Declares one const method per text of the update flow, each returning a QString by value. The
 * parts that vary come in as arguments, and apart from a number of seconds they are strings, so
 * versions, sizes and times are formatted before the call. The object holds just a reference to
 * its localisation, which makes it cheap to create where a text is needed.
 */
#pragma once

#include <QString>

namespace halvestra {

class AppLocalizations;

// The update flow's texts in both languages, picked for the language of the localisation
// they are made with.
class DesktopUpdateTexts
{
public:
    // Keeps the reference and copies nothing: a temporary localisation passed here would be gone
    // once the full expression ends.
    explicit DesktopUpdateTexts(const AppLocalizations &l10n)
        : m_l10n(l10n)
    {}
    QString railLabel() const;
    QString versionAvailableTitle(const QString &version) const;
    QString nudgeOfferBody() const;
    QString later() const;
    QString whatsNewAndUpdate() const;
    // The one text that takes a number, so a countdown asks for a new string for each value it
    // shows.
    QString restartsIn(int seconds) const;
    QString checkedBody(const QString &version) const;
    QString restartNow() const;
    QString youHave(const QString &version) const;
    QString downloadSize(const QString &size) const;
    QString offerTitle(const QString &version) const;
    QString restartsAfterDownloadTitle() const;
    QString restartsAfterDownloadText() const;
    QString notNow() const;
    QString updateAndRestart() const;
    QString afterCallTitle() const;
    QString afterCallText() const;
    QString afterCallButton() const;
    QString downloadingTitle(const QString &version) const;
    QString keepWorking() const;
    QString waitingBody(const QString &version) const;
    QString close() const;
    QString readyTitle(const QString &version) const;
    QString restarting() const;
    QString installingBody(const QString &version) const;
    QString signatureChecked() const;
    QString failedTitle() const;
    QString failedNetworkBody(const QString &appVersion) const;
    QString rejectedTitle() const;
    QString rejectedBody() const;
    QString failedOtherBody(const QString &appVersion) const;
    QString generalTitle() const;
    QString generalBody() const;
    QString whatsNew() const;
    QString fixesAndImprovements() const;
    QString progressOf(const QString &received, const QString &total) const;
    QString appVersion(const QString &version) const;
    QString checking() const;
    QString latestCheckedAt(const QString &time) const;
    QString checkFailed() const;
    QString versionAvailableLine(const QString &version) const;
    QString update() const;
    QString checkForUpdates() const;

private:
    // Must outlive this object. A reference cannot be rebound, so another language needs a new
    // DesktopUpdateTexts, not an assignment.
    const AppLocalizations &m_l10n;
};

} // namespace halvestra
