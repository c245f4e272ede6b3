/*
 * Holds the one table of desktop shortcuts and the functions that turn a row into a key chord, key
 * caps or a text. Chord and caps are derived from the same three fields, `primary`, `shift` and
 * `key`, so what is displayed and what is bound stay in step. Texts are looked up in the
 * localizations passed in and are not stored, so a caller has to ask again after a change of
 * language.
 */
#include "app/desktop/desktop_shortcuts.h"

#include "l10n/app_localizations.h"

#include <QKeySequence>

#include <stdexcept>

namespace halvestra {

namespace {

using G = DesktopShortcutGroup;
using C = DesktopCommand;

// The named cases come first because the fallback upper-cases Qt's portable name: Key_K gives "K",
// but Key_Return would give "RETURN" instead of "Enter".
QString keyLabel(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return:
        return QStringLiteral("Enter");
    case Qt::Key_Comma:
        return QStringLiteral(",");
    case Qt::Key_Slash:
        return QStringLiteral("/");
    default:
        return QKeySequence(key).toString(QKeySequence::PortableText).toUpper();
    }
}

} // namespace

// The fields are group, command, key, shift, primary and label, so the row for C::answer is
// Ctrl+Shift+A, or ⌘⇧A on macOS. A row with a command leaves `label` null; a row without one has
// to supply it, or its text is empty. The array's size is part of its type, so adding a row means
// changing the number here and in the header.
const std::array<DesktopShortcut, 15> desktopShortcuts{{
    {G::general, C::search, Qt::Key_K, false, true},
    {G::general, C::newConversation, Qt::Key_N, false, true},
    {G::general, C::openChat, Qt::Key_1, false, true},
    {G::general, C::openCalls, Qt::Key_2, false, true},
    {G::general, C::openContacts, Qt::Key_3, false, true},
    {G::general, C::openFiles, Qt::Key_4, false, true},
    {G::general, C::settings, Qt::Key_Comma, false, true},
    {G::general, C::shortcutList, Qt::Key_Slash, false, true},
    {G::calls, C::dial, Qt::Key_D, false, true},
    {G::calls, C::answer, Qt::Key_A, true, true},
    {G::calls, C::endCall, Qt::Key_E, true, true},
    {G::calls, C::mute, Qt::Key_M, true, true},
    {G::calls, C::hold, Qt::Key_H, true, true},
    {G::chat, std::nullopt, Qt::Key_Return, false, false, &AppLocalizations::desktopShortcutSend},
    {G::chat, std::nullopt, Qt::Key_Return, true, false, &AppLocalizations::desktopShortcutNewLine},
}};

QKeyCombination DesktopShortcut::activator(bool isMac) const
{
    // Starts with no modifier, so a row with neither flag yields the bare key: the first chat row
    // is Return alone and the second is Shift+Return.
    Qt::KeyboardModifiers modifiers;
    if (primary)
        modifiers |= isMac ? Qt::MetaModifier : Qt::ControlModifier;
    if (shift)
        modifiers |= Qt::ShiftModifier;
    return QKeyCombination(modifiers, key);
}

QStringList DesktopShortcut::keys(bool isMac) const
{
    QStringList caps;
    if (primary)
        caps << (isMac ? QStringLiteral("⌘") : QStringLiteral("Ctrl"));
    if (shift)
        caps << (isMac ? QStringLiteral("⇧") : QStringLiteral("Shift"));
    caps << keyLabel(key);
    return caps;
}

QString DesktopShortcut::text(const AppLocalizations &l10n) const
{
    // The command takes precedence: a label set on a row that also has a command would not be
    // used.
    if (command)
        return desktopCommandLabel(l10n, *command);
    return label ? (l10n.*label)() : QString();
}

QString desktopCommandLabel(const AppLocalizations &l10n, DesktopCommand command)
{
    // There is no default case, so a compiler that checks enum switches can point out a command
    // that has no label here. The empty string after the switch covers values outside the enum.
    switch (command) {
    case C::search:
        return l10n.desktopCommandSearch();
    case C::newConversation:
        return l10n.desktopCommandNewConversation();
    case C::openChat:
        return l10n.desktopCommandOpenChat();
    case C::openCalls:
        return l10n.desktopCommandOpenCalls();
    case C::openContacts:
        return l10n.desktopCommandOpenContacts();
    case C::openFiles:
        return l10n.desktopCommandOpenFiles();
    case C::settings:
        return l10n.desktopCommandSettings();
    case C::shortcutList:
        return l10n.desktopCommandShortcutList();
    case C::dial:
        return l10n.desktopCommandDial();
    case C::answer:
        return l10n.desktopCommandAnswer();
    case C::endCall:
        return l10n.desktopCommandEndCall();
    case C::mute:
        return l10n.desktopCommandMute();
    case C::hold:
        return l10n.desktopCommandHold();
    }
    return {};
}

QString desktopShortcutGroupLabel(const AppLocalizations &l10n, DesktopShortcutGroup group)
{
    switch (group) {
    case G::general:
        return l10n.desktopShortcutGroupGeneral();
    case G::calls:
        return l10n.desktopShortcutGroupCalls();
    case G::chat:
        return l10n.desktopShortcutGroupChat();
    }
    return {};
}

const DesktopShortcut &desktopShortcutOf(DesktopCommand command)
{
    for (const DesktopShortcut &row : desktopShortcuts) {
        // An empty optional equals no command, so the two chat rows are passed over without a
        // separate test.
        if (row.command == command)
            return row;
    }
    // Reached only if a command is missing from the table. Each of the 13 commands has a row
    // today, so a new one needs its row before anything looks it up.
    throw std::logic_error("a command without a shortcut row");
}

} // namespace halvestra
