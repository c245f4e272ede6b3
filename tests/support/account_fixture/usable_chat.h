#pragma once

#include "support/fake_pbx/fake_pbx_chat.h"

class SignedInApp;

// Chat switched on for the user of a SignedInApp: the fake PBX's collaboration status names the
// user's own actor and carries a notice, which ready() accepts once the app has read it.
class UsableChat
{
public:
    explicit UsableChat(SignedInApp &app);

    // After signing in: fetches the status, accepts its notice and waits for the collaboration
    // link; false when chat did not become usable in time.
    bool ready();

    SignedInApp &app;
    FakePbxChat chat;
};
