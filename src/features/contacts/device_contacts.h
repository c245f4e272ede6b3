#pragma once

#include "runtime/providers/future_provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace halvestra {

class AddressBook;
struct AddressBookContact;
enum class AddressBookLabel;
enum class ContactsPermission;

// The order is the one the kind words are listed in.
enum class DevicePhoneKind { mobile, work, home, other };

struct DevicePhone
{
    QString number; // as stored in the address book
    DevicePhoneKind kind = DevicePhoneKind::other;
    std::optional<QString> customLabel;
    bool operator==(const DevicePhone &) const = default;
};

struct DeviceContact
{
    QString id;
    QString displayName;
    QList<DevicePhone> phones;
    bool operator==(const DeviceContact &) const = default;
};

enum class DeviceContactsAccess { allowed, limited, notAsked, denied, blocked };

// The phone's own address book as the contacts views use it.
class DeviceContactsGateway
{
public:
    virtual ~DeviceContactsGateway();
    // The current access, without asking the user.
    virtual QCoro::Task<DeviceContactsAccess> check() = 0;
    // Asks the user through the system prompt.
    virtual QCoro::Task<DeviceContactsAccess> request() = 0;
    // The contacts with at least one number, sorted by name.
    virtual QCoro::Task<QList<DeviceContact>> load() = 0;
    virtual QCoro::Task<void> showContact(QString id) = 0;
    virtual QCoro::Task<void> openSettings() = 0;
};

// Phones: the system's address book and permission service.
class NativeDeviceContactsGateway : public DeviceContactsGateway
{
public:
    explicit NativeDeviceContactsGateway(std::shared_ptr<AddressBook> addressBook);

    QCoro::Task<DeviceContactsAccess> check() override;
    QCoro::Task<DeviceContactsAccess> request() override;
    QCoro::Task<QList<DeviceContact>> load() override;
    QCoro::Task<void> showContact(QString id) override;
    QCoro::Task<void> openSettings() override;

private:
    std::shared_ptr<AddressBook> m_addressBook;
};

// Computers: no address book; access is blocked and there are no contacts. The absent address
// book read as a phone reads its own gives exactly that.
class UnavailableDeviceContacts final : public NativeDeviceContactsGateway
{
public:
    UnavailableDeviceContacts();
};

// The mapping of the system's answers.
DeviceContactsAccess deviceContactsAccessOf(ContactsPermission permission);
DevicePhoneKind devicePhoneKindOf(AddressBookLabel label);
// The user's own label without the system's "_$!<" and ">!$_" marks; none when empty.
std::optional<QString> customPhoneLabelOf(AddressBookLabel label, const QString &text);
// Contacts without an id or a number dropped, a blank name replaced by the first number, sorted
// by lower-cased name in code-unit order.
QList<DeviceContact> deviceContactsOf(const QList<AddressBookContact> &contacts);

// The phone's address book (the system's own); replaced in tests.
extern const Provider<std::shared_ptr<AddressBook>> addressBookProvider;
// Native on ios and android, unavailable on computers.
extern const Provider<std::shared_ptr<DeviceContactsGateway>> deviceContactsGatewayProvider;
extern const FutureProvider<QList<DeviceContact>> deviceContactsProvider;

} // namespace halvestra
