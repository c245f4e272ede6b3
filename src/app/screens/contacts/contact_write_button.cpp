/*
 * Opens a direct conversation with one person on a press and goes to it once its id has arrived.
 * The work runs in a static coroutine that holds the container and the screen through QPointers,
 * so the button itself may be deleted while the request is under way.
 */
#include "app/screens/contacts/contact_write_button.h"
#include "design/pbx_snack_dialog.h"

#include "design/pbx_icon.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_people.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_messages.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

namespace halvestra {

ContactWriteButton::ContactWriteButton(ProviderContainer &container, QString actorId,
                                       const QString &name, QWidget *screen, QWidget *parent,
                                       PbxButtonKind kind)
    : PbxButton(kind, QString(), parent)
{
    const QString tip = AppLocalizations::of(parent).contactsMessage(name);
    setGlyph(lucide::messageSquare);
    setAccessibleName(tip);
    setToolTip(tip);
    if (kind == PbxButtonKind::icon) {
        setFixedSize(44, 44);
        setForegroundFn([](const PbxTheme &t) { return t.colors.primary; });
    } else {
        setText(AppLocalizations::of(parent).desktopContactsMessage());
    }
    connect(this, &PbxButton::clicked, this,
            [at = QPointer<ProviderContainer>(&container), shown = QPointer<QWidget>(screen),
             actorId = std::move(actorId)] {
                // Nothing awaits this task. openConversation handles an ApiException itself, and
                // other errors that leave it go to ignoreTaskError.
                unawaited(openConversation(at, shown, actorId), ignoreTaskError);
            });
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references could dangle after the first suspension.
QCoro::Task<void> ContactWriteButton::openConversation(QPointer<ProviderContainer> container,
                                                       QPointer<QWidget> screen, QString actorId)
{
    if (!container || !screen)
        co_return;
    const OpenDirectChat open = container->read(openDirectChatProvider);
    try {
        const QString conversationId = co_await open(std::move(actorId));
        // Both pointers are tested again, since either object may have gone during the wait; the
        // navigation is then dropped.
        if (container && screen)
            container->read(routeRequestsProvider)->go(Routes::conversation(conversationId));
    } catch (const ApiException &error) {
        if (screen)
            showPbxSnack(screen, chatErrorMessage(AppLocalizations::of(screen), error));
    }
}

} // namespace halvestra
