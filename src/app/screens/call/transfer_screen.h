#pragma once

#include "app/screens/call/transfer_choice.h"
#include "features/contacts/team_member.h"
#include "features/phone/phone_state.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace halvestra {

class PbxButton;
class PbxText;
class ProviderContainer;

// Where the current call goes: a colleague from the team list or a typed number, for a transfer
// (at once or after talking first) or for adding a person. It only chooses; the phone controller
// does the work and the call screen shows how it went. As a page or as a bottom sheet.
class TransferScreen : public QWidget
{
    Q_OBJECT
public:
    // close leaves the screen: it pops the page or dismisses the sheet.
    TransferScreen(ProviderContainer &container, ConsultationPurpose purpose, bool asSheet,
                   std::function<void()> close, QWidget *parent = nullptr);

    ConsultationPurpose purpose() const { return m_choice.purpose(); }
    bool asSheet() const { return m_asSheet; }
    const std::optional<QString> &selectedNumber() const { return m_choice.number(); }
    bool selectedBusy() const { return m_choice.busy(); }

    // The query as a number to dial: digits, "*", "#" and "+" only, and not the caller's own.
    static std::optional<QString> typedNumber(const QString &query, const PhoneState &state);
    // The colleagues offered for a query, in list order, without the user's own entry.
    static QList<TeamMember> keptColleagues(const QList<TeamMember> &team, const QString &query);

    void setQuery(const QString &text);

private:
    void render();
    void renderList();
    void renderActions();
    void select(const QString &number, std::optional<QString> label, bool busy = false);
    void talkFirst();
    void transferNow();
    void leave();

    ProviderContainer &m_container;
    bool m_asSheet;
    std::function<void()> m_close;
    QString m_query;
    TransferChoice m_choice;
    QScrollArea *m_list;
    PbxButton *m_primary = nullptr;
    PbxButton *m_now = nullptr;
    PbxText *m_footnote = nullptr;
};

} // namespace halvestra
