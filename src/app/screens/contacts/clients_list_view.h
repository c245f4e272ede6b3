#pragma once

#include "app/screens/contacts/contacts_pane.h"
#include "features/contacts/client_contact.h"

#include <QList>

namespace halvestra {

class PbxLazyList;
class ProviderContainer;

// The company's client book: an intro sentence, then the matching clients sorted by name in
// letter groups, each with a call button.
class ClientsListView : public ContactsPane
{
    Q_OBJECT
public:
    ClientsListView(ProviderContainer &container, QString query, QWidget *parent);

    void setQuery(const QString &query) override;
    PbxLazyList *list() const { return m_list; }

    // The matching clients sorted by lower-cased name in code-unit order.
    static QList<ClientContact> matchingSorted(const QList<ClientContact> &clients,
                                               const QString &query);
    // The first character (grapheme) of the name in upper case, or "#" for an empty name.
    static QString groupLetter(const QString &name, const QString &noLetter);

private:
    void render();
    void showList(const QList<ClientContact> &clients);

    ProviderContainer &m_container;
    QString m_query;
    PbxLazyList *m_list;
};

} // namespace halvestra
