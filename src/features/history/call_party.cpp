/*
 * Matches a call's number to a person by digits alone, in two ways that give the same answer.
 * resolveCallParty walks both lists for a single call, while CallPartyIndex reads each number once
 * into a hash, after which its resolve needs one lookup per call. Both try colleagues, then
 * clients, then the call's own destination name, so a change to that order in one has to be made
 * in the other.
 */
#include "features/history/call_party.h"

#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"
#include "features/history/history_call.h"

namespace halvestra {

QString numberDigits(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        // Only 0 to 9 count; QChar::isDigit would let in the digits of other scripts too. "(12)
        // 345" becomes "12345".
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

namespace {

// Whether the digits of text are exactly digits, read in place: the history resolves every call
// against the whole team on each keystroke, so no copy is made per member.
bool hasDigits(const QString &text, const QString &digits)
{
    qsizetype at = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            continue;
        // The length is tested first, so at() is never asked past the end: against digits "12",
        // the text "1-2-3" fails at the 3.
        if (at == digits.size() || digits.at(at) != c)
            return false;
        ++at;
    }
    // Digits left over are no match either: "12" against "123" ends with at = 2.
    return at == digits.size();
}

} // namespace

std::optional<CallParty> resolveCallParty(const HistoryCall &call,
                                          const QList<ClientContact> &clients,
                                          const QList<TeamMember> &team)
{
    const QString digits = numberDigits(call.counterparty);
    // Without this test a call that has no digits would match the first member whose number has
    // none.
    if (!digits.isEmpty()) {
        for (const TeamMember &member : team) {
            if (hasDigits(member.primaryNumber, digits))
                return CallParty{member.displayName, false};
        }
        for (const ClientContact &client : clients) {
            if (hasDigits(client.phoneNumber, digits))
                return CallParty{client.displayName, true};
        }
    }
    if (call.destinationName)
        return CallParty{*call.destinationName, false};
    return std::nullopt;
}

CallPartyIndex::CallPartyIndex(const QList<ClientContact> &clients, const QList<TeamMember> &team)
{
    m_byDigits.reserve(team.size() + clients.size());
    // Colleagues first, and the first one of a number wins, as the walk above finds them.
    for (const TeamMember &member : team) {
        const QString digits = numberDigits(member.primaryNumber);
        // QHash::insert replaces an existing value, so without the contains test the last
        // colleague of a shared number would win.
        if (!digits.isEmpty() && !m_byDigits.contains(digits))
            m_byDigits.insert(digits, CallParty{member.displayName, false});
    }
    for (const ClientContact &client : clients) {
        const QString digits = numberDigits(client.phoneNumber);
        // A client who shares a colleague's number is left out here, which keeps the colleague's
        // name and isClient false.
        if (!digits.isEmpty() && !m_byDigits.contains(digits))
            m_byDigits.insert(digits, CallParty{client.displayName, true});
    }
}

std::optional<CallParty> CallPartyIndex::resolve(const HistoryCall &call) const
{
    const QString digits = numberDigits(call.counterparty);
    if (!digits.isEmpty()) {
        const auto found = m_byDigits.constFind(digits);
        if (found != m_byDigits.cend())
            return *found;
    }
    if (call.destinationName)
        return CallParty{*call.destinationName, false};
    return std::nullopt;
}

} // namespace halvestra
