/*
 * Follows phone numbers from the device's address book to the choices a user can dial. A scripted
 * address book feeds the native gateway, which turns permissions, labels and contacts into the
 * app's own types; phoneContactEntries() then reduces the loaded contacts to distinct dialable
 * numbers and answers search queries. The provider test checks which gateway each operating system
 * gets. Coroutines are run to their end by runSync(), so no test here has to wait for a condition.
 */
#include "features/contacts/device_contacts.h"
#include "features/contacts/phone_contact_entries.h"
#include "platform/address_book/address_book.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include "support/run_sync.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// An address book answering from the test.
class ScriptedAddressBook final : public AddressBook
{
public:
    ContactsPermission status = ContactsPermission::notDetermined;
    // The answer that requestPermission() gives and also stores in status, so a later permission()
    // call agrees with it.
    ContactsPermission afterPrompt = ContactsPermission::granted;
    QList<AddressBookContact> contacts;
    QStringList opened;
    int prompts = 0;

    QCoro::Task<ContactsPermission> permission() override { co_return status; }
    QCoro::Task<ContactsPermission> requestPermission() override
    {
        ++prompts;
        status = afterPrompt;
        co_return status;
    }
    QCoro::Task<QList<AddressBookContact>> contactsWithPhones() override { co_return contacts; }
    QCoro::Task<void> openContact(QString id) override
    {
        opened.append(id);
        co_return;
    }
    QCoro::Task<void> openAppSettings() override { co_return; }
};

AddressBookPhone phone(const QString &number, AddressBookLabel label = AddressBookLabel::mobile,
                       const QString &custom = {})
{
    return {number, label, custom};
}

// Always without a custom label, so it suits expected values only for phones with a standard
// label.
DevicePhone devicePhone(const QString &number, DevicePhoneKind kind = DevicePhoneKind::mobile)
{
    return {number, kind, std::nullopt};
}

} // namespace

TEST(DeviceContactsTest, PermissionAnswersMapToAccess)
{
    const std::vector<std::pair<ContactsPermission, DeviceContactsAccess>> cases{
        {ContactsPermission::granted, DeviceContactsAccess::allowed},
        {ContactsPermission::limited, DeviceContactsAccess::limited},
        {ContactsPermission::notDetermined, DeviceContactsAccess::notAsked},
        {ContactsPermission::denied, DeviceContactsAccess::denied},
        {ContactsPermission::permanentlyDenied, DeviceContactsAccess::blocked},
        {ContactsPermission::restricted, DeviceContactsAccess::blocked},
    };
    // Shared with the gateway, which lets the loop change the answers after the gateway has been
    // built.
    auto book = std::make_shared<ScriptedAddressBook>();
    NativeDeviceContactsGateway gateway(book);
    for (const auto &[permission, access] : cases) {
        // Both answers are set because check() reads the status, while request() gets the one that
        // follows the prompt.
        book->status = permission;
        book->afterPrompt = permission;
        EXPECT_EQ(runSync(gateway.check()), access);
        EXPECT_EQ(runSync(gateway.request()), access);
    }
}

TEST(DeviceContactsTest, LabelsMapToKindsAndCustomTexts)
{
    // The kind follows the use of the number and not the words of the label: a home fax is other
    // rather than home, and a company's main number is work.
    const std::vector<std::pair<AddressBookLabel, DevicePhoneKind>> kinds{
        {AddressBookLabel::mobile, DevicePhoneKind::mobile},
        {AddressBookLabel::iPhone, DevicePhoneKind::mobile},
        {AddressBookLabel::workMobile, DevicePhoneKind::mobile},
        {AddressBookLabel::work, DevicePhoneKind::work},
        {AddressBookLabel::companyMain, DevicePhoneKind::work},
        {AddressBookLabel::main, DevicePhoneKind::work},
        {AddressBookLabel::home, DevicePhoneKind::home},
        {AddressBookLabel::homeFax, DevicePhoneKind::other},
        {AddressBookLabel::pager, DevicePhoneKind::other},
        {AddressBookLabel::custom, DevicePhoneKind::other},
    };
    // The label is printed as a number so that a failure shows which pair of the table broke.
    for (const auto &[label, kind] : kinds)
        EXPECT_EQ(devicePhoneKindOf(label), kind) << int(label);

    // The marks around the word are removed and only the readable text stays.
    EXPECT_EQ(customPhoneLabelOf(AddressBookLabel::custom, "_$!<Office>!$_"), QString("Office"));
    EXPECT_EQ(customPhoneLabelOf(AddressBookLabel::custom, "  Biuro  "), QString("Biuro"));
    // Only a space is left between the marks. After trimming nothing remains, which gives no label
    // at all rather than an empty one.
    EXPECT_EQ(customPhoneLabelOf(AddressBookLabel::custom, "_$!< >!$_"), std::nullopt);
    // The text counts only together with the custom label; next to a standard one it is ignored.
    EXPECT_EQ(customPhoneLabelOf(AddressBookLabel::work, "Office"), std::nullopt);
}

TEST(DeviceContactsTest, LoadDropsUnusableContactsAndSortsByLowerCaseName)
{
    auto book = std::make_shared<ScriptedAddressBook>();
    // Two contacts must go: c-3 has no phone and "No id" has an empty id. The blank name of c-2
    // and the missing one of c-5 are replaced by their first number, and the spaces around "Łucja"
    // are trimmed.
    book->contacts = {
        {"c-1", QString("zofia"), {phone("601")}},
        {"c-2", QString("   "), {phone("+48 602", AddressBookLabel::home), phone("603")}},
        {"c-3", QString("Adam"), {}},
        {"", QString("No id"), {phone("604")}},
        {"c-5", std::nullopt, {phone("605", AddressBookLabel::custom, "_$!<Office>!$_")}},
        {"c-6", QString(" Łucja "), {phone("606")}},
        {"c-7", QString("Bartek"), {phone("607", AddressBookLabel::work)}},
    };
    // The temporary gateway lives until the end of this statement, which is enough because
    // runSync() completes the load within it.
    const QList<DeviceContact> loaded = runSync(NativeDeviceContactsGateway(book).load());
    QStringList names;
    for (const DeviceContact &contact : loaded)
        names.append(contact.displayName);
    // Code-unit order of the lower-cased names: "+" before digits before letters, "ł" last.
    EXPECT_EQ(names, (QStringList{"+48 602", "605", "Bartek", "zofia", "Łucja"}));
    // The phones keep the order and the spelling of the address book, spaces included; only the
    // names are sorted.
    EXPECT_EQ(
        loaded.at(0).phones,
        (QList<DevicePhone>{devicePhone("+48 602", DevicePhoneKind::home), devicePhone("603")}));
    EXPECT_EQ(loaded.at(1).phones.first().customLabel, QString("Office"));
    EXPECT_EQ(loaded.at(1).phones.first().kind, DevicePhoneKind::other);
}

TEST(DeviceContactsTest, ComputersHaveNoAddressBookAndPhonesTheNativeOne)
{
    for (const AppOs os : {AppOs::macos, AppOs::windows, AppOs::ios, AppOs::android}) {
        // A new container for each system, with the override in place before the first read, so
        // that no gateway chosen for another system is reused.
        ProviderContainer container(
            {platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{os})});
        const auto gateway = container.read(deviceContactsGatewayProvider);
        const bool phone = os == AppOs::ios || os == AppOs::android;
        // A null cast means the gateway is not the unavailable one. That must hold exactly for
        // phones: true for iOS and Android, false for macOS and Windows.
        EXPECT_EQ(dynamic_cast<UnavailableDeviceContacts *>(gateway.get()) == nullptr, phone);
        // Neither this machine's stand-in address book nor a computer offers any contact.
        EXPECT_EQ(runSync(gateway->check()), DeviceContactsAccess::blocked);
        EXPECT_EQ(runSync(gateway->request()), DeviceContactsAccess::blocked);
        EXPECT_TRUE(runSync(gateway->load()).isEmpty());
    }
}

TEST(PhoneContactEntriesTest, DistinctDialableChoicesOnly)
{
    // Both numbers of Ola become +48601234567, since the leading 00 is read as + and separators
    // are dropped. Neither "*100#" nor "12" gives a choice, while the three digits of "601" do.
    const QList<DeviceContact> contacts{
        {"c-1", "Ola", {devicePhone("+48 601 23 45 67"), devicePhone("0048 601-23-45-67")}},
        {"c-2", "Service", {devicePhone("*100#"), devicePhone("12")}},
        {"c-3", "Piotr", {devicePhone("22 555 01 01", DevicePhoneKind::work), devicePhone("601")}},
    };
    const QList<PhoneContactEntry> entries = phoneContactEntries(contacts);
    // "Service" is left without a choice and therefore gets no entry, not an empty one.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).contact.id, "c-1");
    ASSERT_EQ(entries.at(0).choices.size(), 1);
    EXPECT_EQ(entries.at(0).choices.first().dialable, "+48601234567");
    // Of two equal numbers the first one stays, with its original spelling for display.
    EXPECT_EQ(entries.at(0).choices.first().devicePhone.number, "+48 601 23 45 67");
    EXPECT_EQ(entries.at(1).choices.size(), 2);
}

TEST(PhoneContactEntriesTest, QueriesMatchNamesOrDigits)
{
    const PhoneContactEntry ola =
        phoneContactEntries({{"c-1", "Ola Nowak", {devicePhone("+48 601 23 45 67")}}}).first();
    // "601-23" and "(601) 23" both shrink to 60123, which is part of +48601234567. "ewa" has no
    // digits, and that empty digit string must not count as found in every number. Only a wholly
    // empty query matches everything.
    const std::vector<std::pair<QString, bool>> cases{
        {"ola", true},   {"nowak", true}, {"601-23", true}, {"(601) 23", true},
        {"48601", true}, {"602", false},  {"ewa", false},   {"", true},
    };
    // The digits are passed in next to the text, so a caller can work them out once for a whole
    // list of entries.
    for (const auto &[query, matches] : cases)
        EXPECT_EQ(ola.matches(query, queryDigits(query)), matches) << query.toStdString();
    EXPECT_EQ(queryDigits("a-b"), "");
    EXPECT_EQ(queryDigits("601-23"), "60123");
}
