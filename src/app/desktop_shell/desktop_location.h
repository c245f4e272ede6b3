#pragma once

#include <QString>

#include <optional>

namespace halvestra {

// Declared in this order; comparisons use it.
enum class DesktopSection { chat, calls, contacts, files, settings, call };

// Which view the calls section shows; declared in this order.
enum class DesktopCallsView { history, dialer, conferences, voicemail, queues };

// What the desktop window shows, read from the route path alone: the layout keeps no state of
// its own, so every navigation and every redirect changes it at once.
struct DesktopLocation
{
    DesktopSection section = DesktopSection::calls;
    std::optional<QString> conversationId;
    std::optional<QString> threadRootId;
    bool details = false;
    bool newGroup = false;
    bool search = false;
    std::optional<QString> spaceId;
    // None: the space's top folder.
    std::optional<QString> folder;
    bool trash = false;
    DesktopCallsView callsView = DesktopCallsView::history;
    // The call section shows its side pane (transfer or add person) instead of the call screen.
    bool transfer = false;
    bool addCall = false;

    // Never fails: a location that matches no form gives the default (calls, history).
    static DesktopLocation parse(const QString &location);
    // Where leaving the open detail goes; callers replace the location with it.
    QString listRoute() const;

    bool operator==(const DesktopLocation &) const = default;
};

} // namespace halvestra
