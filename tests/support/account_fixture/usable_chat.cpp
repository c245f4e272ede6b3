/*
 * Switches chat on at the fake PBX on construction, then takes the app through fetching the status
 * and accepting its notice.
 */
#include "support/account_fixture/usable_chat.h"

#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

using namespace halvestra;

UsableChat::UsableChat(SignedInApp &app)
    : app(app)
    , chat(app.pbx)
{
    chat.status = chat.chatOnStatus();
}

bool UsableChat::ready()
{
    ProviderContainer &container = *app.container;
    CollaborationController *collaboration = container.read(collaborationProvider);
    runSync(collaboration->refresh());
    // Without a status there is no notice to accept, so this fails at once instead of waiting for
    // a client.
    if (!collaboration->state().status)
        return false;
    collaboration->acceptNotice();
    return waitUntil([&] { return container.read(collaborationClientProvider) != nullptr; });
}
