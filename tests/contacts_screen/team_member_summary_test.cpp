/*
 * Checks how a team member's presence turns into words, a mark and a colour, and how a contact
 * tile words its name and status. The first test calls presenceStyle directly with English and
 * Polish texts and the light palette. The second builds TeamMemberSummary widgets under one host
 * with an English localization scope and reads back the name and status, where breaks, the current
 * call, the own entry and a department change the result.
 */
#include "app/screens/contacts/presence_style.h"
#include "app/screens/contacts/team_member_summary.h"
#include "design/pbx_avatar.h"
#include "design/pbx_colors.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Presence and the break flag are separate inputs, so a test can combine them freely, for example
// busy with onBreak set.
TeamMember colleague(TeamPresence presence, bool onBreak = false)
{
    TeamMember member;
    member.subscriberId = QStringLiteral("s-1");
    member.displayName = QStringLiteral("Jan Kowalski");
    member.primaryNumber = QStringLiteral("102");
    member.presence = presence;
    member.onBreak = onBreak;
    return member;
}

} // namespace

TEST(PresenceStyleTest, EveryPresenceHasItsWordMarkAndColour)
{
    const PbxColors &c = PbxColors::light();
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    // An unknown presence has no shape at all, only a muted colour. Busy and doNotDisturb share
    // the danger colour, so only shape and word tell them apart.
    const std::vector<
        std::tuple<TeamPresence, QString, QString, std::optional<PresenceShape>, QColor>>
        cases{
            {TeamPresence::available, "Available", "Dostępny", PresenceShape::available, c.success},
            {TeamPresence::ringing, "Ringing", "Dzwoni", PresenceShape::ringing, c.primary},
            {TeamPresence::busy, "On a call", "W rozmowie", PresenceShape::busy, c.danger},
            {TeamPresence::onBreak, "On a break", "Przerwa", PresenceShape::away, c.warning},
            {TeamPresence::doNotDisturb, "Do not disturb", "Nie przeszkadzać",
             PresenceShape::doNotDisturb, c.danger},
            {TeamPresence::unavailable, "Unavailable", "Niedostępny", PresenceShape::unavailable,
             c.textMuted},
            {TeamPresence::unknown, "Status unknown", "Stan nieznany", std::nullopt, c.textMuted},
        };
    for (const auto &[presence, english, polish, shape, color] : cases) {
        // The whole style is compared in English. Polish checks the label alone, since shape and
        // colour were compared just before.
        EXPECT_EQ(presenceStyle(en, c, presence), (PresenceStyle{english, shape, color}));
        EXPECT_EQ(presenceStyle(pl, c, presence).label, polish);
    }
}

TEST(TeamMemberSummaryTest, BreaksOwnEntryAndTheCurrentCall)
{
    QWidget host;
    // Set before any tile is created under the host, because the expected texts are English.
    setLocalizationScope(&host, lookupAppLocalizations(u"en"));
    struct Case
    {
        const char *what;
        TeamMember member;
        bool onThisCall;
        QString name;
        QString status;
    };
    TeamMember own = colleague(TeamPresence::available);
    own.self = true;
    TeamMember department = colleague(TeamPresence::doNotDisturb);
    department.departmentName = QStringLiteral("Sales");
    // Precedence runs from this call, through a call, to a break, then plain presence: busy with
    // onBreak gives "On a call, 102", available with onBreak gives "On a break, 102". The number
    // and then the department follow, separated by commas.
    const std::vector<Case> cases{
        {"break over available", colleague(TeamPresence::available, true), false, "Jan Kowalski",
         "On a break, 102"},
        {"break over unknown", colleague(TeamPresence::unknown, true), false, "Jan Kowalski",
         "On a break, 102"},
        {"a call wins over a break", colleague(TeamPresence::busy, true), false, "Jan Kowalski",
         "On a call, 102"},
        {"own entry", own, false, "Jan Kowalski (you)", "Available, 102"},
        {"department", department, false, "Jan Kowalski", "Do not disturb, 102, Sales"},
        {"on this call", colleague(TeamPresence::unavailable), true, "Jan Kowalski",
         "On this call with you, 102"},
    };
    for (const Case &c : cases) {
        TeamMemberSummary tile(c.member, c.onThisCall, &host);
        EXPECT_EQ(tile.nameText(), c.name) << c.what;
        EXPECT_EQ(tile.statusText(), c.status) << c.what;
    }
    // Counterpart to the unknown case with a break above: without one, the unknown status itself
    // is shown.
    TeamMemberSummary unknown(colleague(TeamPresence::unknown), false, &host);
    EXPECT_EQ(unknown.statusText(), "Status unknown, 102");
}
