#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

struct ClientContact;
struct HistoryCall;
struct TeamMember;

// The digits of a number, all else dropped: the form in which call numbers are compared.
QString numberDigits(const QString &text);

// The readable other party of a call.
struct CallParty
{
    QString name;
    bool isClient = false; // the name comes from the client book

    bool operator==(const CallParty &) const = default;
};

// The colleague whose primary number has the call's digits, else the client with them, else the
// call's own destination name. Only digits are compared, so "+48 22-100" equals "4822100" but a
// leading trunk 0 makes a different number. Callers pass empty lists while those load.
std::optional<CallParty> resolveCallParty(const HistoryCall &call,
                                          const QList<ClientContact> &clients,
                                          const QList<TeamMember> &team);

// The same rule with every number read once: for a whole list of calls against a large team
// and client book (the desktop history resolves them all on each keystroke).
class CallPartyIndex
{
public:
    CallPartyIndex(const QList<ClientContact> &clients, const QList<TeamMember> &team);
    std::optional<CallParty> resolve(const HistoryCall &call) const;

private:
    QHash<QString, CallParty> m_byDigits; // the first colleague, else the first client
};

} // namespace halvestra
