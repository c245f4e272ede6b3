/*
 * Turns the address book's answers into the access states and contact records the contacts views
 * use. The native gateway awaits one address book call per method, and check, request and load
 * pass the answer through the mapping functions above them. On other systems than ios and android
 * the same gateway code runs over an absent address book. deviceContactsProvider loads the list
 * through the gateway that deviceContactsGatewayProvider chose.
 */
#include "features/contacts/device_contacts.h"

#include "platform/address_book/address_book.h"
#include "runtime/platform_capabilities.h"

#include <algorithm>

namespace halvestra {

DeviceContactsGateway::~DeviceContactsGateway() = default;

DeviceContactsAccess deviceContactsAccessOf(ContactsPermission permission)
{
    switch (permission) {
    case ContactsPermission::granted:
        return DeviceContactsAccess::allowed;
    case ContactsPermission::limited:
        return DeviceContactsAccess::limited;
    case ContactsPermission::notDetermined:
        return DeviceContactsAccess::notAsked;
    case ContactsPermission::denied:
        return DeviceContactsAccess::denied;
    // Both leave the switch and share the final return, so a value outside the listed cases would
    // also read as blocked.
    case ContactsPermission::permanentlyDenied:
    case ContactsPermission::restricted:
        break;
    }
    return DeviceContactsAccess::blocked;
}

DevicePhoneKind devicePhoneKindOf(AddressBookLabel label)
{
    switch (label) {
    case AddressBookLabel::mobile:
    case AddressBookLabel::iPhone:
    case AddressBookLabel::workMobile:
        return DevicePhoneKind::mobile;
    case AddressBookLabel::work:
    case AddressBookLabel::companyMain:
    case AddressBookLabel::main:
        return DevicePhoneKind::work;
    case AddressBookLabel::home:
        return DevicePhoneKind::home;
    // Any label without a case of its own, custom included, counts as other; the text of a custom
    // label is kept separately by customPhoneLabelOf.
    default:
        return DevicePhoneKind::other;
    }
}

std::optional<QString> customPhoneLabelOf(AddressBookLabel label, const QString &text)
{
    if (label != AddressBookLabel::custom)
        return std::nullopt;
    QString cleaned = text;
    // The marks are removed wherever they stand, so "_$!<Boat>!$_" becomes "Boat". Trimming comes
    // afterwards so that spaces inside the marks go too, and a text made of marks alone ends up
    // empty and gives no label.
    cleaned.remove(QStringLiteral("_$!<")).remove(QStringLiteral(">!$_"));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

QList<DeviceContact> deviceContactsOf(const QList<AddressBookContact> &contacts)
{
    QList<DeviceContact> result;
    for (const AddressBookContact &entry : contacts) {
        // The id is what showContact needs later, and the name fallback below calls first(), which
        // requires at least one phone.
        if (entry.id.isEmpty() || entry.phones.isEmpty())
            continue;
        DeviceContact contact;
        contact.id = entry.id;
        // A missing name and one of spaces only both become empty here, so the first number stands
        // in for either.
        contact.displayName = entry.displayName.value_or(QString()).trimmed();
        if (contact.displayName.isEmpty())
            contact.displayName = entry.phones.first().number;
        for (const AddressBookPhone &phone : entry.phones) {
            contact.phones.append({phone.number, devicePhoneKindOf(phone.label),
                                   customPhoneLabelOf(phone.label, phone.customLabel)});
        }
        result.append(std::move(contact));
    }
    // The sort is stable, so "anna" and "Anna", equal once lower-cased, keep their address book
    // order. Code-unit order puts "Émile" after "Zoe", since é (U+00E9) is above z (U+007A).
    std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return a.displayName.toLower() < b.displayName.toLower();
    });
    return result;
}

// The address book must not be null: every method dereferences it without a check.
NativeDeviceContactsGateway::NativeDeviceContactsGateway(std::shared_ptr<AddressBook> addressBook)
    : m_addressBook(std::move(addressBook))
{}

QCoro::Task<DeviceContactsAccess> NativeDeviceContactsGateway::check()
{
    co_return deviceContactsAccessOf(co_await m_addressBook->permission());
}

QCoro::Task<DeviceContactsAccess> NativeDeviceContactsGateway::request()
{
    co_return deviceContactsAccessOf(co_await m_addressBook->requestPermission());
}

QCoro::Task<QList<DeviceContact>> NativeDeviceContactsGateway::load()
{
    co_return deviceContactsOf(co_await m_addressBook->contactsWithPhones());
}

QCoro::Task<void> NativeDeviceContactsGateway::showContact(QString id)
{
    co_await m_addressBook->openContact(std::move(id));
}

QCoro::Task<void> NativeDeviceContactsGateway::openSettings()
{
    co_await m_addressBook->openAppSettings();
}

UnavailableDeviceContacts::UnavailableDeviceContacts()
    : NativeDeviceContactsGateway(std::make_shared<AbsentAddressBook>())
{}

// Gives the absent address book unless overridden, so the native gateway sees real contacts only
// where an override supplies the system's book.
const Provider<std::shared_ptr<AddressBook>> addressBookProvider(
    [](Ref &) -> std::shared_ptr<AddressBook> { return std::make_shared<AbsentAddressBook>(); },
    {false, "addressBookProvider"});

const Provider<std::shared_ptr<DeviceContactsGateway>> deviceContactsGatewayProvider(
    [](Ref &ref) -> std::shared_ptr<DeviceContactsGateway> {
        const PlatformCapabilities platform = ref.watch(platformCapabilitiesProvider);
        if (platform.os == AppOs::ios || platform.os == AppOs::android)
            return std::make_shared<NativeDeviceContactsGateway>(ref.watch(addressBookProvider));
        return std::make_shared<UnavailableDeviceContacts>();
    },
    {false, "deviceContactsGatewayProvider"});

namespace {
// Taking the gateway by value keeps a reference to it in the coroutine frame, so it stays alive
// until load() finishes. A coroutine lambda would keep its captures in the lambda object instead,
// which may be gone by then.
QCoro::Task<QList<DeviceContact>> loadDeviceContacts(std::shared_ptr<DeviceContactsGateway> gateway)
{
    co_return co_await gateway->load();
}
} // namespace

const FutureProvider<QList<DeviceContact>> deviceContactsProvider(
    [](Ref &ref) {
        auto gateway = ref.watch(deviceContactsGatewayProvider);
        return std::make_unique<FutureController<QList<DeviceContact>>>(
            [gateway] { return loadDeviceContacts(gateway); });
    },
    {true, "deviceContactsProvider"});

} // namespace halvestra
