#pragma once

#include "features/contacts/team_member.h"

#include <QWidget>

namespace halvestra {

class AppLocalizations;
class PbxAvatar;
struct PresenceStyle;

// One colleague: avatar with the presence mark, the name ("(you)" on the user's own entry), and
// the presence word with the number and department. onThisCall marks the other party of the
// current call, whatever the presence says. The two lines are painted, not laid out, since long
// lists build many tiles at once.
class TeamMemberSummary : public QWidget
{
    Q_OBJECT
public:
    // The parent must already sit below a localisation scope: the texts are taken at once.
    TeamMemberSummary(TeamMember member, bool onThisCall, QWidget *parent);

    const TeamMember &member() const { return m_member; }
    // The presence the tile shows: a break counts over available or unknown.
    static TeamPresence effectivePresence(const TeamMember &member);
    // The number, then ", " and the department when one is known.
    static QString detailText(const TeamMember &member);

    // What the two lines say, for assistive technology and tests.
    QString nameText() const;
    QString statusText() const;
    PbxAvatar *avatar() const { return m_avatar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PresenceStyle style() const;

    TeamMember m_member;
    bool m_onThisCall;
    const AppLocalizations *m_l10n;
    PbxAvatar *m_avatar;
    QString m_you;    // " (you)" on the user's own entry, else empty
    QString m_detail; // ", " and the detail text
};

} // namespace halvestra
