#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

// The phone's own address book and its permission service, as a phone system offers them. This
// machine has neither: AbsentAddressBook stands in for them.
enum class ContactsPermission {
    granted,
    limited,
    notDetermined,
    denied,
    permanentlyDenied,
    restricted
};

// The system's label of a phone number; custom carries the user's own text.
enum class AddressBookLabel {
    mobile,
    iPhone,
    workMobile,
    work,
    companyMain,
    main,
    home,
    homeFax,
    workFax,
    pager,
    other,
    custom,
};

struct AddressBookPhone
{
    QString number;
    AddressBookLabel label = AddressBookLabel::other;
    QString customLabel; // as the system stores it, for custom labels
};

struct AddressBookContact
{
    QString id; // empty when the system gave none
    std::optional<QString> displayName;
    QList<AddressBookPhone> phones;
};

class AddressBook
{
public:
    virtual ~AddressBook();
    virtual QCoro::Task<ContactsPermission> permission() = 0;
    // Shows the system prompt when the user has not answered yet.
    virtual QCoro::Task<ContactsPermission> requestPermission() = 0;
    // Every contact with its phone numbers and nothing else, in the system's order.
    virtual QCoro::Task<QList<AddressBookContact>> contactsWithPhones() = 0;
    virtual QCoro::Task<void> openContact(QString id) = 0;
    virtual QCoro::Task<void> openAppSettings() = 0;
};

// No address book on this system: access is refused for good and there are no contacts.
class AbsentAddressBook final : public AddressBook
{
public:
    QCoro::Task<ContactsPermission> permission() override;
    QCoro::Task<ContactsPermission> requestPermission() override;
    QCoro::Task<QList<AddressBookContact>> contactsWithPhones() override;
    QCoro::Task<void> openContact(QString id) override;
    QCoro::Task<void> openAppSettings() override;
};

} // namespace halvestra
