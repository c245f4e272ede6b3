#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace halvestra {

class AppLocalizations;

enum class DesktopShortcutGroup { general, calls, chat };

// What a shortcut (or a menu item) asks the desktop to do; DesktopCommands::run carries it out.
enum class DesktopCommand {
    search,
    newConversation,
    openChat,
    openCalls,
    openContacts,
    openFiles,
    settings,
    shortcutList,
    dial,
    answer,
    endCall,
    mute,
    hold,
};

// One row of the shortcut table. Rows without a command only describe keys that a view handles
// itself (the chat composer's Enter); they are listed and never bound.
struct DesktopShortcut
{
    DesktopShortcutGroup group;
    std::optional<DesktopCommand> command;
    Qt::Key key;
    bool shift = false;
    bool primary = false;
    QString (AppLocalizations::*label)() const = nullptr; // for the rows without a command

    // The one chord that triggers the row: the primary modifier exactly when `primary` (Ctrl,
    // or Command on macOS, which Qt on this host calls Meta), Shift exactly when `shift`, never
    // Alt.
    QKeyCombination activator(bool isMac) const;
    // The key caps in order: "Ctrl" (or "⌘"), "Shift" (or "⇧"), then the key.
    QStringList keys(bool isMac) const;
    // The command's label, or the row's own.
    QString text(const AppLocalizations &l10n) const;
};

// The 15 rows in the order of the lists and of the bindings.
extern const std::array<DesktopShortcut, 15> desktopShortcuts;

QString desktopCommandLabel(const AppLocalizations &l10n, DesktopCommand command);
QString desktopShortcutGroupLabel(const AppLocalizations &l10n, DesktopShortcutGroup group);
// The first row of the table that runs the command.
const DesktopShortcut &desktopShortcutOf(DesktopCommand command);

} // namespace halvestra
