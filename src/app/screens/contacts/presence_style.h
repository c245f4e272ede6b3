#pragma once

#include "design/presence_mark.h"
#include "features/contacts/team_presence.h"

#include <QColor>
#include <QString>

#include <optional>

namespace halvestra {

class AppLocalizations;
struct PbxColors;

// How a presence is shown: its word, its mark (none for an unknown presence) and its colour.
struct PresenceStyle
{
    QString label;
    std::optional<PresenceShape> shape;
    QColor color;
    bool operator==(const PresenceStyle &) const = default;
};

PresenceStyle presenceStyle(const AppLocalizations &l10n, const PbxColors &colors,
                            TeamPresence presence);
// The mark alone, for views that draw no word (an avatar); none for an unknown presence.
std::optional<PresenceShape> presenceShape(TeamPresence presence);

} // namespace halvestra
