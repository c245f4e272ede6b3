#pragma once

#include "features/contacts/device_contacts.h"

#include <QList>
#include <QString>

namespace halvestra {

// One number of a phone contact that can be dialled, with the phone it came from.
struct PhoneContactChoice
{
    DevicePhone devicePhone;
    QString dialable;
    bool operator==(const PhoneContactChoice &) const = default;
};

// A phone contact with its distinct dialable numbers (never none).
struct PhoneContactEntry
{
    DeviceContact contact;
    QList<PhoneContactChoice> choices;

    // The query comes trimmed and lower-cased; digits are the query's digits, or empty when it
    // holds none.
    bool matches(const QString &query, const QString &digits) const;
    bool operator==(const PhoneContactEntry &) const = default;
};

// The contacts with at least one dialable number, in their order; a number that reduces to a
// dialable text the contact already has is left out.
QList<PhoneContactEntry> phoneContactEntries(const QList<DeviceContact> &contacts);
// The query's digits when it holds at least one, else empty.
QString queryDigits(const QString &query);

} // namespace halvestra
