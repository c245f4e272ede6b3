/*
 * Maps each desktop command to a navigation, a dialog or a phone action, and binds the shortcut
 * table to those commands. An activated shortcut calls run(), which reads the current states and
 * checks the command's conditions; a command whose conditions fail simply does nothing. Navigation
 * passes through goWhenSignedIn(), so the sign-in check sits in one place.
 */
#include "app/desktop/desktop_commands.h"

#include "app/desktop/desktop_shortcuts_dialog.h"
#include "app/desktop_shell/desktop_search_dialog.h"
#include "app/screens/chat/new_conversation_sheet.h"
#include "design/desktop_chrome.h"
#include "features/auth/sign_in_status.h"
#include "features/chat/collaboration_summary.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_status.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QShortcut>

#include <memory>

namespace halvestra {

DesktopCommands::DesktopCommands(ProviderContainer &container, QWidget *host)
    : m_container(container)
    , m_host(host)
{}

namespace {

bool isSignedIn(ProviderContainer &container)
{
    return container.read(signInStatusProvider)->state().phase == SignInPhase::signedIn;
}

// Replaces the location, only while signed in: signed out, offline or loading, nothing moves.
void goWhenSignedIn(ProviderContainer &container, const QString &path)
{
    if (isSignedIn(container))
        container.read(routeRequestsProvider)->go(path);
}

} // namespace

bool DesktopCommands::signedIn() const
{
    return isSignedIn(m_container);
}

void DesktopCommands::go(const QString &path) const
{
    goWhenSignedIn(m_container, path);
}

void DesktopCommands::run(DesktopCommand command)
{
    PhoneController *phone = m_container.read(phoneControllerProvider);
    const PhoneStatus status = phone->state().status;
    const CollaborationSummary collaboration =
        m_container.read(collaborationSummaryProvider)->state();
    switch (command) {
    case DesktopCommand::search:
        // The host is a guarded pointer, so a command that opens a dialog does nothing once the
        // window is gone.
        if (signedIn() && m_host)
            unawaited(showDesktopSearch(m_host, m_container), ignoreTaskError);
        return;
    case DesktopCommand::newConversation:
        // Starting a conversation needs chat to be usable, while openChat below asks only that it
        // is enabled. Sign-in is checked here as well as in go(), or the sheet would open over a
        // page that did not change.
        if (!signedIn() || !collaboration.chatUsable())
            return;
        go(Routes::chat());
        if (m_host)
            unawaited(showNewConversationSheet(m_host, m_container), ignoreTaskError);
        return;
    case DesktopCommand::openChat:
        if (collaboration.chatEnabled)
            go(Routes::chat());
        return;
    case DesktopCommand::openCalls:
        go(Routes::history());
        return;
    case DesktopCommand::openContacts:
        go(Routes::contacts());
        return;
    case DesktopCommand::openFiles:
        if (collaboration.filesEnabled)
            go(Routes::files());
        return;
    case DesktopCommand::settings:
        go(Routes::account());
        return;
    case DesktopCommand::shortcutList: {
        if (!m_host)
            return;
        // Stays empty when signed out, so the dialog receives no way to the settings.
        std::function<void()> openSettings;
        if (signedIn())
            openSettings = [container = &m_container] {
                // Sign-in is checked again when the callback runs, since the user may have been
                // signed out while the dialog was open. It captures the container, not this
                // object, because the dialog can outlast it.
                goWhenSignedIn(*container, Routes::account());
            };
        unawaited(showDesktopShortcuts(m_host, isMacDesktop(m_host), std::move(openSettings)),
                  ignoreTaskError);
        return;
    }
    case DesktopCommand::dial:
        go(Routes::dialer());
        return;
    case DesktopCommand::answer:
        if (status == PhoneStatus::incoming)
            unawaited(phone->answer(), ignoreTaskError);
        return;
    // One command ends a call at each stage: a ringing call is rejected, and one being answered,
    // dialled or connected is hung up. In other statuses nothing happens.
    case DesktopCommand::endCall:
        if (status == PhoneStatus::incoming)
            phone->reject();
        else if (status == PhoneStatus::answering || status == PhoneStatus::calling ||
                 status == PhoneStatus::inCall)
            phone->hangUp();
        return;
    case DesktopCommand::mute:
        if (status == PhoneStatus::inCall)
            phone->toggleMute();
        return;
    case DesktopCommand::hold:
        if (status == PhoneStatus::inCall)
            phone->toggleHold();
        return;
    }
}

void bindDesktopShortcuts(QWidget *window, ProviderContainer &container)
{
    // Shared by the connections below, which keep the object alive after this function returns.
    // They go with the window, and the last one releases it.
    auto commands = std::make_shared<DesktopCommands>(container, window);
    const bool isMac = isMacDesktop(window);
    for (const DesktopShortcut &row : desktopShortcuts) {
        if (!row.command)
            continue;
        auto *shortcut = new QShortcut(QKeySequence(row.activator(isMac)), window);
        shortcut->setContext(Qt::WindowShortcut);
        // Copied out of the row so that the handler holds its own value.
        const DesktopCommand command = *row.command;
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [commands, command] { commands->run(command); });
    }
}

} // namespace halvestra
