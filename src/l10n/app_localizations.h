#pragma once

#include <QString>
#include <QStringView>

class QLocale;
class QObject;

namespace halvestra {

class DeviceCopy;
struct PluralForms;

// The texts of the application in one language. Instances are immutable; the two languages are
// AppLocalizationsEn and AppLocalizationsPl, and a place that shows a text takes the Polish one
// exactly when the active object is the Polish variant.
class AppLocalizations
{
public:
    virtual ~AppLocalizations();
    AppLocalizations(const AppLocalizations &) = delete;
    AppLocalizations &operator=(const AppLocalizations &) = delete;

    // The localisation of the nearest localisation scope above a view (see
    // setLocalizationScope). The root view always sets one, so a view outside any scope is a
    // programming error: throws std::logic_error.
    static const AppLocalizations &of(const QObject *view);

    // Canonical locale name: "en" or "pl".
    const QString &localeName() const { return m_localeName; }
    // Dates and numbers of the active language are formatted through this locale.
    QLocale locale() const;
    // The sentences that name the user's device, worded for the running system.
    DeviceCopy onDevice() const;

    QString appTitle() const;
    virtual QString cancel() const = 0;

    // Count texts.
    virtual QString devicesCount(double count) const = 0;
    virtual QString phoneContactNumbers(double count) const = 0;
    virtual QString chatCallMissedCount(double count) const = 0;
    virtual QString desktopAttachChosen(double count, const QString &size) const = 0;
    virtual QString desktopSearchResults(double count) const = 0;
    virtual QString filesItemsCount(double count) const = 0;
    virtual QString historyMissedCount(double count) const = 0;
    virtual QString teamPeopleCount(double count) const = 0;
    virtual QString conferenceRoomLimit(double count) const = 0;
    virtual QString voicemailUnreadCount(double count) const = 0;

    // Call progress.
    virtual QString phoneIncomingCall() const = 0;
    virtual QString phoneCalling() const = 0;
    virtual QString phoneConnecting() const = 0;

    // Phone errors that do not depend on the device wording.
    virtual QString phoneErrorRegistrationFailed() const = 0;
    virtual QString phoneErrorConnectionLost() const = 0;
    virtual QString phoneErrorCallFailed() const = 0;
    virtual QString phoneErrorBusy() const = 0;
    virtual QString phoneErrorConnectionFailed() const = 0;
    virtual QString phoneErrorProvisioningFailed() const = 0;
    virtual QString phoneErrorSessionExpired() const = 0;
    virtual QString phoneErrorRenewalFailed() const = 0;
    virtual QString phoneErrorMediaLost() const = 0;
    virtual QString phoneErrorWakeCallLost() const = 0;
    virtual QString phoneErrorPbxUnreachable() const = 0;

protected:
    explicit AppLocalizations(QString localeName);

    // Picks the form for the count in this language and fills {count} (and {size}).
    QString plural(double count, const PluralForms &forms, QStringView size = {}) const;

private:
    QString m_localeName;
};

class AppLocalizationsEn final : public AppLocalizations
{
public:
    AppLocalizationsEn();

    QString cancel() const override;

    QString devicesCount(double count) const override;
    QString phoneContactNumbers(double count) const override;
    QString chatCallMissedCount(double count) const override;
    QString desktopAttachChosen(double count, const QString &size) const override;
    QString desktopSearchResults(double count) const override;
    QString filesItemsCount(double count) const override;
    QString historyMissedCount(double count) const override;
    QString teamPeopleCount(double count) const override;
    QString conferenceRoomLimit(double count) const override;
    QString voicemailUnreadCount(double count) const override;

    QString phoneIncomingCall() const override;
    QString phoneCalling() const override;
    QString phoneConnecting() const override;

    QString phoneErrorRegistrationFailed() const override;
    QString phoneErrorConnectionLost() const override;
    QString phoneErrorCallFailed() const override;
    QString phoneErrorBusy() const override;
    QString phoneErrorConnectionFailed() const override;
    QString phoneErrorProvisioningFailed() const override;
    QString phoneErrorSessionExpired() const override;
    QString phoneErrorRenewalFailed() const override;
    QString phoneErrorMediaLost() const override;
    QString phoneErrorWakeCallLost() const override;
    QString phoneErrorPbxUnreachable() const override;
};

class AppLocalizationsPl final : public AppLocalizations
{
public:
    AppLocalizationsPl();

    QString cancel() const override;

    QString devicesCount(double count) const override;
    QString phoneContactNumbers(double count) const override;
    QString chatCallMissedCount(double count) const override;
    QString desktopAttachChosen(double count, const QString &size) const override;
    QString desktopSearchResults(double count) const override;
    QString filesItemsCount(double count) const override;
    QString historyMissedCount(double count) const override;
    QString teamPeopleCount(double count) const override;
    QString conferenceRoomLimit(double count) const override;
    QString voicemailUnreadCount(double count) const override;

    QString phoneIncomingCall() const override;
    QString phoneCalling() const override;
    QString phoneConnecting() const override;

    QString phoneErrorRegistrationFailed() const override;
    QString phoneErrorConnectionLost() const override;
    QString phoneErrorCallFailed() const override;
    QString phoneErrorBusy() const override;
    QString phoneErrorConnectionFailed() const override;
    QString phoneErrorProvisioningFailed() const override;
    QString phoneErrorSessionExpired() const override;
    QString phoneErrorRenewalFailed() const override;
    QString phoneErrorMediaLost() const override;
    QString phoneErrorWakeCallLost() const override;
    QString phoneErrorPbxUnreachable() const override;
};

// Makes the view a localisation scope: it and every view below it find these texts through
// AppLocalizations::of. Setting it again (the user switched language) replaces them.
void setLocalizationScope(QObject *view, const AppLocalizations &l10n);

// True for a locale whose language code is "en" or "pl" (region and script do not matter).
bool isSupportedLocale(QStringView localeName);

// The localisation object for a locale, chosen by its language code only. The objects live for
// the whole run. Any language other than English or Polish is a programming error: resolve
// first (see locale_resolution.h). Throws std::invalid_argument.
const AppLocalizations &lookupAppLocalizations(QStringView localeName);

} // namespace halvestra
