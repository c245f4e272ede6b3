/*
 * Answers for a system without an address book: both permission calls return restricted, the
 * contact list is empty, and opening a contact or the settings finishes without doing anything.
 */
#include "platform/address_book/address_book.h"

namespace halvestra {

AddressBook::~AddressBook() = default;

QCoro::Task<ContactsPermission> AbsentAddressBook::permission()
{
    co_return ContactsPermission::restricted;
}

QCoro::Task<ContactsPermission> AbsentAddressBook::requestPermission()
{
    co_return ContactsPermission::restricted;
}

QCoro::Task<QList<AddressBookContact>> AbsentAddressBook::contactsWithPhones()
{
    co_return QList<AddressBookContact>{};
}

QCoro::Task<void> AbsentAddressBook::openContact(QString)
{
    co_return;
}

QCoro::Task<void> AbsentAddressBook::openAppSettings()
{
    co_return;
}

} // namespace halvestra
