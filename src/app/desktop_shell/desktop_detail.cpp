/*
 * Chooses the one screen that a location opens, by a fixed order of checks in which the first
 * match wins. Some screens are tagged with a key in a dynamic property, which desktopScreenKey()
 * reads back, so callers can compare screens without knowing their classes.
 */
#include "app/desktop_shell/desktop_detail.h"

#include "app/desktop_shell/desktop_location.h"
#include "app/pages/placeholder_page.h"
#include "app/router/app_router.h"
#include "app/router/router.h"
#include "app/screens/chat/conversation_details_screen.h"
#include "app/screens/chat/conversation_screen.h"
#include "app/screens/chat/new_group_screen.h"
#include "app/screens/chat/thread_screen.h"
#include "app/screens/files/folder_screen.h"
#include "app/screens/files/trash_screen.h"
#include "runtime/navigation/routes.h"
#include "runtime/providers/provider_container.h"

#include <QVariant>

namespace halvestra {

namespace {

// Writing and reading must use the same property name, so both go through this constant.
constexpr char keyProperty[] = "desktopScreenKey";
// Folder keys join the space and the folder; the top folder has no id of its own.
const QString topFolder = QStringLiteral("top");

// The chat and files screens arrive with their own features; until then each is a placeholder
// page with the key its screen will carry.
QWidget *screen(const QString &name, const QString &key, const QString &location, QWidget *parent)
{
    auto *page = new PlaceholderPage(name, location, parent);
    page->setProperty(keyProperty, key);
    return page;
}

} // namespace

QWidget *desktopDetailFor(ProviderContainer &container, const DesktopLocation &l, QWidget *parent)
{
    // Without a conversation the order is new group, search, then files; a location with none of
    // them opens nothing, and the caller gets null.
    if (!l.conversationId) {
        if (l.newGroup)
            return new NewGroupScreen(container, parent);
        if (l.search)
            return screen(QStringLiteral("ChatSearchScreen"), {}, Routes::chatSearch(), parent);
        if (!l.spaceId)
            return nullptr;
    }
    // A space wins over a conversation when both are set.
    if (l.spaceId) {
        QWidget *files =
            l.trash ? static_cast<QWidget *>(new TrashScreen(container, *l.spaceId, parent))
                    : new FolderScreen(container, *l.spaceId, l.folder, 0, parent);
        // Folder f2 of space s1 gets "s1/f2", its top folder "s1/top" and its trash just "s1", so
        // the trash and the folders of one space do not share a key.
        files->setProperty(keyProperty,
                           l.trash ? *l.spaceId : *l.spaceId + u'/' + l.folder.value_or(topFolder));
        return files;
    }
    // Always holds a value here: a location without a conversation has already returned, either in
    // the first block or as a space.
    const QString &id = *l.conversationId;
    // Tested before the thread, so the details are shown when a location has both.
    if (l.details) {
        auto *details = new ConversationDetailsScreen(container, id, parent);
        details->setProperty(keyProperty, id);
        return details;
    }
    if (!l.threadRootId) {
        auto *conversation = new ConversationScreen(container, id, parent);
        // The screen is given the location the router shows at this moment, not one built from l.
        conversation->setLocation(container.read(appRouterProvider)->router()->visibleLocation());
        return conversation;
    }
    return new ThreadScreen(container, id, *l.threadRootId, parent);
}

QString desktopScreenKey(const QWidget *screen)
{
    // A screen that was never tagged has an invalid variant here, which also turns into an empty
    // string.
    return screen ? screen->property(keyProperty).toString() : QString();
}

} // namespace halvestra
