#include "features/history/desktop_history_lines.h"

#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"
#include "features/history/desktop_call_wording.h"
#include "runtime/text/search_folding.h"

#include <QDateTime>

namespace halvestra {

namespace {

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

} // namespace

DesktopHistoryTable desktopHistoryTable(const AppLocalizations &l10n,
                                        const QList<HistoryCall> &loaded, bool missedOnly,
                                        const QString &search, const QList<ClientContact> &clients,
                                        const QList<TeamMember> &team, const QDateTime &now)
{
    const QString folded = foldForSearch(search.trimmed());
    const QString digits = digitsOf(folded);
    const CallPartyIndex parties(clients, team);
    DesktopHistoryTable table;
    QString lastDay;
    QDate lastDate;
    for (const HistoryCall &call : loaded) {
        if (missedOnly && !call.missed())
            continue;
        std::optional<CallParty> party = parties.resolve(call);
        if (!folded.isEmpty()) {
            const bool byName = party && foldForSearch(party->name).contains(folded);
            const bool byNumber = !digits.isEmpty() && digitsOf(call.counterparty).contains(digits);
            if (!byName && !byNumber)
                continue;
        }
        // The heading depends only on the local day, so it is worded once per day.
        const QDateTime started = call.startedAt.toDateTime();
        const QDate date = started.toLocalTime().date();
        if (table.lines.isEmpty() || date != lastDate) {
            const QString day = desktopCallDay(l10n, started, now);
            lastDate = date;
            if (table.lines.isEmpty() || day != lastDay)
                table.lines.append(DesktopHistoryLine{day, std::nullopt, std::nullopt});
            lastDay = day;
        }
        table.lines.append(DesktopHistoryLine{QString(), call, std::move(party)});
        table.calls.append(call);
    }
    return table;
}

} // namespace halvestra
