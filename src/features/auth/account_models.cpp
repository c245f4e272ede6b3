/*
 * Converts account records and their enums to and from the PBX's JSON. Each enum has a string
 * table indexed by its enumerators: writing indexes the table, parsing searches it and casts the
 * position back. Required fields throw FormatException when missing or of the wrong type, while
 * optional ones are left empty. The identity is also written to and read from the local cache
 * through the same toJson and fromJson, so a changed field has to be changed in both.
 */
#include "features/auth/account_models.h"

#include "runtime/format_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace halvestra {

namespace {

// The enumerator's number is the index, so a table needs one entry for each enumerator in
// declaration order. EmployeeAvailability::onBreak is 1 and gives "break" from availabilityWire
// but "onBreak" from availabilityNames.
template<typename E, size_t N>
QString wireOf(E value, const char *const (&names)[N])
{
    return QString::fromLatin1(names[static_cast<size_t>(value)]);
}

// The order of these tables is tied to the enums in the header. Reordering either side changes the
// meaning of what is sent and read without a compile error.
const char *const availabilityWire[] = {"available", "break", "offline"};
// A separate table of names exists where an enumerator is spelled differently from its wire text.
const char *const availabilityNames[] = {"available", "onBreak", "offline"};
const char *const platformWire[] = {"ios", "android", "macos", "windows"};
const char *const accessWire[] = {"full", "limited"};
const char *const confirmationWire[] = {"phone_or_portal", "phone", "portal", "none"};
const char *const confirmationNames[] = {"phoneOrPortal", "phone", "portal", "none"};
const char *const originWire[] = {"administrator", "employee", "password"};

// The match is exact and case-sensitive: in platformWire "macos" gives 2, "MacOS" nothing. A
// missing key arrives as an undefined value and gives nothing too, so callers choose between
// throwing and falling back.
template<size_t N>
std::optional<int> indexOf(const QJsonValue &value, const char *const (&wires)[N])
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    for (size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(wires[i]))
            return int(i);
    }
    return std::nullopt;
}

// A missing key yields an undefined value, which is not an object and therefore throws as well.
QJsonObject requireObject(const QJsonValue &json)
{
    if (!json.isObject())
        throw FormatException(QStringLiteral("Expected a JSON object."));
    return json.toObject();
}

// Checks the type, not the content: an empty string passes, a number or null throws with the key
// in the message.
QString requireString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throw FormatException(QStringLiteral("Expected a string at \"") + key +
                              QStringLiteral("\"."));
    return value.toString();
}

// Leaves the reaction to a bad date to the caller: PairedDevice::fromJson throws for lastSeenAt
// but just drops contentFrom.
std::optional<QDateTime> readDateTime(const QString &text)
{
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

} // namespace

QString toWire(EmployeeAvailability value)
{
    return wireOf(value, availabilityWire);
}
QString toWire(DevicePlatform value)
{
    return wireOf(value, platformWire);
}
QString toWire(ContentAccess value)
{
    return wireOf(value, accessWire);
}
QString toWire(ContentConfirmation value)
{
    return wireOf(value, confirmationWire);
}
QString toWire(PairingOrigin value)
{
    return wireOf(value, originWire);
}

QString debugName(EmployeeAvailability value)
{
    return QStringLiteral("EmployeeAvailability.") + wireOf(value, availabilityNames);
}
// The wire texts of this enum equal its enumerator names, so toWire serves here without a table of
// names.
QString debugName(DevicePlatform value)
{
    return QStringLiteral("DevicePlatform.") + toWire(value);
}
QString debugName(ContentAccess value)
{
    return QStringLiteral("ContentAccess.") + toWire(value);
}
QString debugName(ContentConfirmation value)
{
    return QStringLiteral("ContentConfirmation.") + wireOf(value, confirmationNames);
}
QString debugName(PairingOrigin value)
{
    return QStringLiteral("PairingOrigin.") + toWire(value);
}

// The text is wrapped in a QJsonValue to share indexOf with the lenient parsers.
EmployeeAvailability parseEmployeeAvailability(const QString &wire)
{
    if (const auto index = indexOf(QJsonValue(wire), availabilityWire))
        return EmployeeAvailability(*index);
    throw FormatException(QStringLiteral("Unknown availability: ") + wire);
}

DevicePlatform parseDevicePlatform(const QString &wire)
{
    if (const auto index = indexOf(QJsonValue(wire), platformWire))
        return DevicePlatform(*index);
    throw FormatException(QStringLiteral("Unknown platform: ") + wire);
}

// The fallback 0 is ContentAccess::full, so an absent or unknown value reads as full access. Full
// has to stay the first entry for this to hold.
ContentAccess parseContentAccess(const QJsonValue &value)
{
    return ContentAccess(indexOf(value, accessWire).value_or(0));
}

// An unknown value gives an empty optional, which differs from the known text "none" that gives
// ContentConfirmation::none.
std::optional<ContentConfirmation> parseContentConfirmation(const QJsonValue &value)
{
    if (const auto index = indexOf(value, confirmationWire))
        return ContentConfirmation(*index);
    return std::nullopt;
}

std::optional<PairingOrigin> parsePairingOrigin(const QJsonValue &value)
{
    if (const auto index = indexOf(value, originWire))
        return PairingOrigin(*index);
    return std::nullopt;
}

// The conversion to UTC must come first because the "Z" is plain text added afterwards: 14:30 at
// UTC+1 is written as 13:30:00.000Z.
QString writeDateTime(const QDateTime &value)
{
    return value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z");
}

// An unknown availability throws, and with it the identity that contains this person fails to
// parse.
NumberOwner NumberOwner::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireObject(json);
    NumberOwner owner;
    owner.id = requireString(object, QStringLiteral("id"));
    owner.displayName = requireString(object, QStringLiteral("displayName"));
    owner.availability =
        parseEmployeeAvailability(requireString(object, QStringLiteral("availability")));
    return owner;
}

OrderedJsonObject NumberOwner::toJson() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("id"), id)
        .insert(QStringLiteral("displayName"), displayName)
        .insert(QStringLiteral("availability"), toWire(availability));
    return object;
}

// Strict about what every device record carries and lenient about the content access details and
// the origin, so new values there do not make the device unreadable.
PairedDevice PairedDevice::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireObject(json);
    PairedDevice device;
    device.id = requireString(object, QStringLiteral("id"));
    device.name = requireString(object, QStringLiteral("name"));
    device.platform = parseDevicePlatform(requireString(object, QStringLiteral("platform")));
    device.appVersion = requireString(object, QStringLiteral("appVersion"));
    const QString lastSeen = requireString(object, QStringLiteral("lastSeenAt"));
    const auto lastSeenAt = readDateTime(lastSeen);
    if (!lastSeenAt)
        throw FormatException(QStringLiteral("Invalid date: ") + lastSeen);
    device.lastSeenAt = *lastSeenAt;
    const QJsonValue current = object.value(QStringLiteral("current"));
    if (!current.isBool())
        throw FormatException(QStringLiteral("Expected a boolean at \"current\"."));
    device.current = current.toBool();
    device.contentAccess = parseContentAccess(object.value(QStringLiteral("contentAccess")));
    // The details of a limit are read just for limited devices. With full access they stay empty
    // even if the PBX sends them, so the rest of the code can't meet a full device with a start
    // date.
    if (device.contentAccess == ContentAccess::limited) {
        // A missing or unreadable date leaves contentFrom empty; the record itself still parses.
        const QJsonValue from = object.value(QStringLiteral("contentFrom"));
        if (from.isString())
            device.contentFrom = readDateTime(from.toString());
        device.contentConfirmation =
            parseContentConfirmation(object.value(QStringLiteral("contentConfirmation")));
        const QJsonValue phones = object.value(QStringLiteral("confirmingPhones"));
        if (phones.isArray()) {
            // Unusable entries are skipped one by one: [" Work phone ", 5, " "] becomes ["Work
            // phone"].
            for (const QJsonValue &phone : phones.toArray()) {
                if (!phone.isString())
                    continue;
                const QString name = phone.toString().trimmed();
                if (!name.isEmpty())
                    device.confirmingPhones.append(name);
            }
        }
    }
    device.pairedBy = parsePairingOrigin(object.value(QStringLiteral("pairedBy")));
    return device;
}

// Empty optionals and an empty phone list are left out instead of written as null, which fromJson
// reads back as the same absence.
OrderedJsonObject PairedDevice::toJson() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("id"), id)
        .insert(QStringLiteral("name"), name)
        .insert(QStringLiteral("platform"), toWire(platform))
        .insert(QStringLiteral("appVersion"), appVersion)
        .insert(QStringLiteral("lastSeenAt"), writeDateTime(lastSeenAt))
        .insert(QStringLiteral("current"), current)
        .insert(QStringLiteral("contentAccess"), toWire(contentAccess));
    if (contentFrom)
        object.insert(QStringLiteral("contentFrom"), writeDateTime(*contentFrom));
    if (contentConfirmation)
        object.insert(QStringLiteral("contentConfirmation"), toWire(*contentConfirmation));
    if (!confirmingPhones.isEmpty())
        object.insert(QStringLiteral("confirmingPhones"),
                      QJsonArray::fromStringList(confirmingPhones));
    if (pairedBy)
        object.insert(QStringLiteral("pairedBy"), toWire(*pairedBy));
    return object;
}

// The subscriber is required. Person and device may be missing or null, but once present they must
// parse, or the whole identity is refused.
MobileIdentity MobileIdentity::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireObject(json);
    const QJsonValue subscriberValue = object.value(QStringLiteral("subscriber"));
    const QJsonObject subscriber = requireObject(subscriberValue);
    MobileIdentity identity;
    identity.id = requireString(subscriber, QStringLiteral("id"));
    identity.label = requireString(subscriber, QStringLiteral("label"));
    identity.primaryNumber = requireString(subscriber, QStringLiteral("primaryNumber"));
    const QJsonValue person = object.value(QStringLiteral("person"));
    if (!person.isUndefined() && !person.isNull())
        identity.person = NumberOwner::fromJson(person);
    const QJsonValue device = object.value(QStringLiteral("device"));
    if (!device.isUndefined() && !device.isNull())
        identity.device = PairedDevice::fromJson(device);
    return identity;
}

// The three own fields are nested under "subscriber" again, the shape fromJson expects when the
// cached text is read back.
OrderedJsonObject MobileIdentity::toJson() const
{
    OrderedJsonObject subscriber;
    subscriber.insert(QStringLiteral("id"), id)
        .insert(QStringLiteral("label"), label)
        .insert(QStringLiteral("primaryNumber"), primaryNumber);
    OrderedJsonObject object;
    object.insert(QStringLiteral("subscriber"), subscriber);
    if (person)
        object.insert(QStringLiteral("person"), person->toJson());
    if (device)
        object.insert(QStringLiteral("device"), device->toJson());
    return object;
}

DeviceSession DeviceSession::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireObject(json);
    DeviceSession session;
    session.accessToken = requireString(object, QStringLiteral("accessToken"));
    // The answer of sign-in and pairing must describe this device.
    PairedDevice::fromJson(object.value(QStringLiteral("device")));
    // Reads the same object a second time. MobileIdentity would accept a missing device, which is
    // why the device was parsed separately before; that result is not kept.
    session.identity = std::make_shared<const MobileIdentity>(MobileIdentity::fromJson(json));
    return session;
}

// signInBody picks these fields by key, so renaming a key here has to be repeated there.
OrderedJsonObject DeviceIdentity::toJson() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("deviceName"), deviceName)
        .insert(QStringLiteral("platform"), toWire(platform))
        .insert(QStringLiteral("appVersion"), appVersion);
    return object;
}

QString deviceNameOr(const QString &name, const QString &fallback)
{
    // Category C covers private-use and unassigned characters besides the control and format ones.
    static const QRegularExpression other(QStringLiteral("\\p{C}"));
    QString text = name.trimmed();
    text.remove(other);
    // Lengths are UTF-16 units. 90 plain letters are cut to 80; if the 80th unit is a high
    // surrogate, 79 are kept and the whole character goes.
    if (text.size() > 80) {
        qsizetype keep = 80;
        // Never end on the first half of a surrogate pair.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
        // The cut can fall right behind a space that stood inside the name, so trailing spaces are
        // removed again.
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    }
    return text.isEmpty() ? fallback : text;
}

// The brand is a substitute for a blank model and is never joined to it.
QString deviceName(const QString &model, const QString &brand)
{
    const QString chosen = model.trimmed().isEmpty() ? brand : model;
    return deviceNameOr(chosen, QStringLiteral("Telefon"));
}

} // namespace halvestra
