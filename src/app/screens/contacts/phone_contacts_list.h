#pragma once

#include "app/screens/contacts/contacts_pane.h"
#include "features/contacts/phone_contact_entries.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

namespace halvestra {

class PbxLazyList;
class ProviderContainer;
struct OutboundDial;

// The phone's contacts that have a dialable number, with the banners that explain what limits
// them, each called through the PBX so the customer sees the company number.
class PhoneContactsList : public ContactsPane
{
    Q_OBJECT
public:
    PhoneContactsList(ProviderContainer &container, QString query, bool limited,
                      std::function<void()> onOpenSettings, QWidget *parent);

    void setQuery(const QString &query) override;
    void setLimited(bool limited);
    PbxLazyList *list() const { return m_list; }

    // The word of a phone: its own label, else its kind.
    static QString phoneLabel(const class AppLocalizations &l10n, const DevicePhone &phone);
    // What the PBX says about a destination; when it cannot be asked, an emergency number is
    // offered as an ordinary mobile call and anything else gives none.
    static QCoro::Task<std::optional<OutboundDial>> resolve(QPointer<ProviderContainer> container,
                                                            QString dialable);

private:
    void render();
    void showList(const QList<DeviceContact> &contacts, bool outboundAvailable);
    static QCoro::Task<void> call(QPointer<PhoneContactsList> self, PhoneContactEntry entry);
    static QCoro::Task<void> offerHandset(QPointer<PhoneContactsList> self, QString contactId,
                                          QString dialable);

    ProviderContainer &m_container;
    QString m_query;
    bool m_limited;
    std::function<void()> m_onOpenSettings;
    PbxLazyList *m_list;
};

} // namespace halvestra
