#pragma once

#include "runtime/json/ordered_json.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvestra {

enum class EmployeeAvailability { available, onBreak, offline };
enum class DevicePlatform { ios, android, macos, windows };
enum class ContentAccess { full, limited };
enum class ContentConfirmation { phoneOrPortal, phone, portal, none };
enum class PairingOrigin { administrator, employee, password };

QString toWire(EmployeeAvailability value);
QString toWire(DevicePlatform value);
QString toWire(ContentAccess value);
QString toWire(ContentConfirmation value);
QString toWire(PairingOrigin value);
// "EmployeeAvailability.onBreak" and the like.
QString debugName(EmployeeAvailability value);
QString debugName(DevicePlatform value);
QString debugName(ContentAccess value);
QString debugName(ContentConfirmation value);
QString debugName(PairingOrigin value);

// Strict: an unknown value throws FormatException ("Unknown availability: x").
EmployeeAvailability parseEmployeeAvailability(const QString &wire);
DevicePlatform parseDevicePlatform(const QString &wire);
// Lenient: newer PBX values fall back (full access, no confirmation, no origin).
ContentAccess parseContentAccess(const QJsonValue &value);
std::optional<ContentConfirmation> parseContentConfirmation(const QJsonValue &value);
std::optional<PairingOrigin> parsePairingOrigin(const QJsonValue &value);

struct NumberOwner
{
    QString id;
    QString displayName;
    EmployeeAvailability availability = EmployeeAvailability::available;

    static NumberOwner fromJson(const QJsonValue &json);
    OrderedJsonObject toJson() const;
};

struct PairedDevice
{
    QString id;
    QString name;
    DevicePlatform platform = DevicePlatform::macos;
    QString appVersion;
    QDateTime lastSeenAt;
    bool current = false;
    ContentAccess contentAccess = ContentAccess::full;
    std::optional<QDateTime> contentFrom;
    std::optional<ContentConfirmation> contentConfirmation;
    QStringList confirmingPhones;
    std::optional<PairingOrigin> pairedBy;

    bool operator==(const PairedDevice &) const = default;
    static PairedDevice fromJson(const QJsonValue &json);
    OrderedJsonObject toJson() const;
};

// Who this device is signed in as. Held as std::shared_ptr<const MobileIdentity>: records compare
// by identity.
struct MobileIdentity
{
    QString id;
    QString label;
    QString primaryNumber;
    std::optional<NumberOwner> person;
    std::optional<PairedDevice> device;

    static MobileIdentity fromJson(const QJsonValue &json);
    OrderedJsonObject toJson() const;
};

struct DeviceSession
{
    QString accessToken;
    std::shared_ptr<const MobileIdentity> identity;

    static DeviceSession fromJson(const QJsonValue &json);
};

// This device as announced at sign-in and pairing; written, never read.
struct DeviceIdentity
{
    QString deviceName;
    DevicePlatform platform = DevicePlatform::macos;
    QString appVersion;

    OrderedJsonObject toJson() const;
};

// UTC, milliseconds, "Z".
QString writeDateTime(const QDateTime &value);

// A device name from model and brand: control and format characters removed, at most 80 UTF-16
// units (never cutting a surrogate pair), "Telefon" when nothing is left.
QString deviceName(const QString &model, const QString &brand);
// The shared cleaning step with its own fallback name.
QString deviceNameOr(const QString &name, const QString &fallback);

} // namespace halvestra
