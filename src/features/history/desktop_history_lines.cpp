/*
 * Builds the desktop history table in two stages. The index resolves and folds each loaded call
 * once; desktopHistoryTable then filters those entries and puts in the day headings, without going
 * back to the team or client lists. Entries keep the loaded order and a heading is decided against
 * the kept call before it, so a day whose calls aren't adjacent gets more than one heading.
 */
#include "features/history/desktop_history_lines.h"

#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"
#include "features/history/desktop_call_wording.h"
#include "runtime/text/search_folding.h"

#include <QDateTime>

namespace halvestra {

DesktopHistoryIndex::DesktopHistoryIndex(const QList<HistoryCall> &loaded,
                                         const QList<ClientContact> &clients,
                                         const QList<TeamMember> &team)
{
    const CallPartyIndex parties(clients, team);
    m_entries.reserve(loaded.size());
    for (const HistoryCall &call : loaded) {
        std::optional<CallParty> party = parties.resolve(call);
        // Folded before the party is moved into the entry below, because the name can't be read
        // from it afterwards.
        QString foldedName = party ? foldForSearch(party->name) : QString();
        m_entries.append(
            Entry{call, std::move(party), std::move(foldedName), numberDigits(call.counterparty)});
    }
}

DesktopHistoryTable desktopHistoryTable(const AppLocalizations &l10n,
                                        const DesktopHistoryIndex &index, bool missedOnly,
                                        const QString &search, const QDateTime &now)
{
    const QString folded = foldForSearch(search.trimmed());
    // The digits are looked for on their own: "anna 12" keeps a party whose name contains that
    // whole text, or a number containing "12".
    const QString digits = numberDigits(folded);
    DesktopHistoryTable table;
    QString lastDay;
    QDate lastDate;
    for (const DesktopHistoryIndex::Entry &entry : index.entries()) {
        const HistoryCall &call = entry.call;
        if (missedOnly && !call.missed())
            continue;
        if (!folded.isEmpty()) {
            const bool byName = entry.party && entry.foldedName.contains(folded);
            // Every string contains the empty one, so without the isEmpty test a search by letters
            // alone would keep every call.
            const bool byNumber = !digits.isEmpty() && entry.digits.contains(digits);
            if (!byName && !byNumber)
                continue;
        }
        // The heading depends only on the local day, so it is worded once per day.
        const QDateTime started = call.startedAt.toDateTime();
        const QDate date = started.toLocalTime().date();
        // Calls skipped above never reach this point, so a day with no kept call gets no heading.
        if (table.lines.isEmpty() || date != lastDate) {
            const QString day = desktopCallDay(l10n, started, now);
            lastDate = date;
            if (table.lines.isEmpty() || day != lastDay)
                table.lines.append(DesktopHistoryLine{day, std::nullopt, std::nullopt});
            lastDay = day;
        }
        table.lines.append(DesktopHistoryLine{QString(), call, entry.party});
        table.calls.append(call);
    }
    return table;
}

} // namespace halvestra
