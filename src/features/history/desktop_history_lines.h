#pragma once

#include "features/history/call_party.h"
#include "features/history/history_call.h"

#include <QList>
#include <QString>

#include <optional>

class QDateTime;

namespace halvestra {

class AppLocalizations;
struct ClientContact;
struct TeamMember;

// One line of the desktop history table: a day heading, or a call with its resolved party.
struct DesktopHistoryLine
{
    QString day;                     // set on heading lines only
    std::optional<HistoryCall> call; // set on call lines only
    std::optional<CallParty> party;

    bool isDay() const { return !call.has_value(); }
    bool operator==(const DesktopHistoryLine &) const = default;
};

// The loaded calls with their resolved parties and what a search compares: the folded party
// name and the number's digits. Built when the calls, the team or the client book change, so a
// keystroke only compares.
class DesktopHistoryIndex
{
public:
    struct Entry
    {
        HistoryCall call;
        std::optional<CallParty> party;
        QString foldedName;
        QString digits;
    };

    DesktopHistoryIndex() = default;
    DesktopHistoryIndex(const QList<HistoryCall> &loaded, const QList<ClientContact> &clients,
                        const QList<TeamMember> &team);

    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

// What the table shows of the loaded calls: with missedOnly only the missed ones; with a search
// text only calls whose party's name contains it (both folded) or whose number's digits contain
// its digits. A heading goes before each call whose day differs from the call before it.
struct DesktopHistoryTable
{
    QList<HistoryCall> calls; // the kept calls, in order
    QList<DesktopHistoryLine> lines;
};
DesktopHistoryTable desktopHistoryTable(const AppLocalizations &l10n,
                                        const DesktopHistoryIndex &index, bool missedOnly,
                                        const QString &search, const QDateTime &now);

} // namespace halvestra
