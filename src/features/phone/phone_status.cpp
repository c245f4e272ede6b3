/*
 * Converts PhoneStatus and PhoneError to their wire strings and back. One table per enum serves
 * both directions through the templates nameOf and parseName, so a name written by toWire parses
 * back to the same member. Both are linear scans over a handful of rows. They differ on a miss:
 * nameOf returns a null string, parseName throws.
 */
#include "features/phone/phone_status.h"

#include "runtime/format_exception.h"

#include <array>
#include <utility>

namespace halvestra {

namespace {

// A new member needs a row here and a larger array size; without the row toWire gives an empty
// text for it.
constexpr std::array<std::pair<PhoneStatus, const char16_t *>, 8> statusNames = {{
    {PhoneStatus::idle, u"idle"},
    {PhoneStatus::connecting, u"connecting"},
    {PhoneStatus::ready, u"ready"},
    {PhoneStatus::incoming, u"incoming"},
    {PhoneStatus::answering, u"answering"},
    {PhoneStatus::calling, u"calling"},
    {PhoneStatus::inCall, u"inCall"},
    {PhoneStatus::error, u"error"},
}};

// Rows are found by member or by name, not by position, so their order need not follow the enum.
constexpr std::array<std::pair<PhoneError, const char16_t *>, 13> errorNames = {{
    {PhoneError::microphone, u"microphone"},
    {PhoneError::registrationFailed, u"registrationFailed"},
    {PhoneError::connectionLost, u"connectionLost"},
    {PhoneError::callFailed, u"callFailed"},
    {PhoneError::busy, u"busy"},
    {PhoneError::connectionFailed, u"connectionFailed"},
    {PhoneError::provisioningFailed, u"provisioningFailed"},
    {PhoneError::sessionExpired, u"sessionExpired"},
    {PhoneError::renewalFailed, u"renewalFailed"},
    {PhoneError::mediaLost, u"mediaLost"},
    {PhoneError::wakeCallLost, u"wakeCallLost"},
    {PhoneError::pbxUnreachable, u"pbxUnreachable"},
    {PhoneError::insecureConnection, u"insecureConnection"},
}};

template<typename E, std::size_t N>
QString nameOf(const std::array<std::pair<E, const char16_t *>, N> &names, E value)
{
    for (const auto &[member, name] : names) {
        if (member == value)
            return QString::fromUtf16(name);
    }
    // No row holds an empty name, so parseName would refuse this result.
    return {};
}

template<typename E, std::size_t N>
E parseName(const std::array<std::pair<E, const char16_t *>, N> &names, QStringView text,
            QStringView kind)
{
    for (const auto &[member, name] : names) {
        // The comparison is exact and case-sensitive: "inCall" is found, "incall" or " inCall"
        // ends in the exception.
        if (text == QStringView(name))
            return member;
    }
    throw FormatException(QStringLiteral("Unknown ") + kind.toString() + QStringLiteral(": ") +
                          text.toString());
}

} // namespace

QString toWire(PhoneStatus status)
{
    return nameOf(statusNames, status);
}

QString toWire(PhoneError error)
{
    return nameOf(errorNames, error);
}

PhoneStatus parsePhoneStatus(QStringView text)
{
    return parseName(statusNames, text, u"phone status");
}

PhoneError parsePhoneError(QStringView text)
{
    return parseName(errorNames, text, u"phone error");
}

} // namespace halvestra
