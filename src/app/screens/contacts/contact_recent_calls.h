#pragma once

#include <QList>
#include <QString>

class QDateTime;

namespace halvestra {

class AppLocalizations;
struct HistoryCall;

// One line of a contact's facts card.
struct ContactFact
{
    QString label;
    QString value;
    bool emphasised = false;

    bool operator==(const ContactFact &) const = default;
};

// "Today" for a start today or later, "Yesterday", else the month and day: calendar days
// between the local dates, so a day of 23 or 25 hours still counts as one.
QString contactCallDay(const AppLocalizations &l10n, const QDateTime &start, const QDateTime &now);

// The latest five calls with the number (digits compared), newest first as the history holds
// them: the day and the kind in lower case, then the time and, when answered, the length.
QList<ContactFact> contactRecentCalls(const AppLocalizations &l10n, const QList<HistoryCall> &calls,
                                      const QString &number, const QDateTime &now);

} // namespace halvestra
