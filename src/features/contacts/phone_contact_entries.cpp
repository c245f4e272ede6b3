/*
 * Narrows device contacts to those that can be dialled and matches them against a search by name
 * or digits.
 */
#include "features/contacts/phone_contact_entries.h"

#include "features/contacts/dialable_number.h"

#include <algorithm>

namespace halvestra {

bool PhoneContactEntry::matches(const QString &query, const QString &digits) const
{
    if (contact.displayName.toLower().contains(query))
        return true;
    // Without the empty check a query such as "anna" would match every contact, since any text
    // contains the empty one.
    return !digits.isEmpty() &&
           std::any_of(choices.begin(), choices.end(), [&](const PhoneContactChoice &choice) {
               // Searching the reduced form ignores how the number was written: "301234" finds
               // "+49 30 1234".
               return choice.dialable.contains(digits);
           });
}

QList<PhoneContactEntry> phoneContactEntries(const QList<DeviceContact> &contacts)
{
    QList<PhoneContactEntry> entries;
    for (const DeviceContact &contact : contacts) {
        PhoneContactEntry entry{contact, {}};
        for (const DevicePhone &phone : contact.phones) {
            const std::optional<QString> dialable = dialableNumber(phone.number);
            if (!dialable)
                continue;
            const bool known = std::any_of(
                entry.choices.begin(), entry.choices.end(),
                [&](const PhoneContactChoice &choice) { return choice.dialable == *dialable; });
            // The first phone wins: after "030 1234", a second "030-1234" reduces to the same
            // "0301234" and its label is dropped.
            if (!known)
                entry.choices.append({phone, *dialable});
        }
        if (!entry.choices.isEmpty())
            entries.append(std::move(entry));
    }
    return entries;
}

QString queryDigits(const QString &query)
{
    QString digits;
    for (QChar c : query) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

} // namespace halvestra
