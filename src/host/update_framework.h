#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace halvestra {

// How the user answers an offer or a ready update.
enum class UpdateChoice { install, dismiss };
using UpdateReply = std::function<void(UpdateChoice)>;

// What the host is told about the offered item.
struct UpdateItem
{
    QString displayVersion;
    std::optional<QString> description;
    quint64 contentLength = 0; // 0: the feed gives none
};

// An error of the update machinery, as a domain and code like the system's errors.
struct UpdaterErrorInfo
{
    QString domain;
    int code = 0;
    std::optional<QString> underlyingDomain;
};

// Error domains: the system's URL loading, and the update framework's own.
inline constexpr auto urlErrorDomain = "url";
inline constexpr auto updaterErrorDomain = "updater";
// The framework's codes the channel tells apart.
enum UpdaterErrorCode : int {
    feedUnreadable = 1002,
    downloadFailed = 2001,
    signatureInvalid = 3001,
    validationFailed = 3002,
    installFailed = 4005,
};

// The user-interface half of an update framework: the framework calls these as it works and
// waits for the replies it hands over. The host's updates channel is the one driver.
class UpdateDriver
{
public:
    virtual ~UpdateDriver();
    virtual void userCheckStarted() = 0;
    virtual void updateFound(const UpdateItem &item, UpdateReply reply) = 0;
    virtual void noUpdateFound() = 0;
    virtual void updaterError(const UpdaterErrorInfo &error) = 0;
    virtual void downloadInitiated(std::function<void()> cancel) = 0;
    virtual void expectedContentLength(quint64 length) = 0;
    virtual void receivedData(quint64 length) = 0;
    virtual void extractionStarted() = 0;
    virtual void readyToInstall(UpdateReply reply) = 0;
    virtual void installing() = 0;
    virtual void dismissInstallation() = 0;
};

// An update framework as the host's updates channel sees it.
class UpdateFramework
{
public:
    virtual ~UpdateFramework();
    // Creates and starts the updater, reporting to the driver and reading the feed address
    // from `feed` (none: the framework's own). The failure's description when it cannot start.
    virtual std::optional<QString> start(UpdateDriver &driver,
                                         std::function<std::optional<QString>()> feed) = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
    virtual void checkInBackground() = 0;
};

} // namespace halvestra
