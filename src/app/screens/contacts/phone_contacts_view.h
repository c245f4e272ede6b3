#pragma once

#include "app/screens/contacts/contacts_pane.h"
#include "features/contacts/device_contacts.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

namespace halvestra {

class PhoneContactsList;
class ProviderContainer;

// The contacts saved on the phone: first why access is needed and the request for it, then the
// contacts with a dialable number, called through the PBX. Access is checked when the view opens
// and again whenever the app returns to the front.
class PhoneContactsView : public ContactsPane
{
    Q_OBJECT
public:
    PhoneContactsView(ProviderContainer &container, QString query, QWidget *parent);

    void setQuery(const QString &query) override;
    std::optional<DeviceContactsAccess> access() const { return m_access; }
    bool asking() const { return m_asking; }

private:
    static QCoro::Task<void> check(QPointer<PhoneContactsView> self);
    static QCoro::Task<void> ask(QPointer<PhoneContactsView> self);
    void openSettings();
    void render();

    ProviderContainer &m_container;
    QString m_query;
    std::optional<DeviceContactsAccess> m_access;
    bool m_asking = false;
    PhoneContactsList *m_list = nullptr;
};

} // namespace halvestra
