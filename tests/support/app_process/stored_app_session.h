#pragma once

#include <QString>

#include <optional>

class FakePbx;

// What an earlier sign-in leaves in the user's keychain, for tests that start the real app:
// a session the fake PBX knows ("t0k" of device "dev-1"), pinned to the PBX's CA, and the
// language the app starts in (none leaves the stored language as it is).
void storeAppSession(FakePbx &pbx, const std::optional<QString> &language = std::nullopt);
// Forgets all of it: the session, its trust, the identity, the stored language and the desktop
// preferences.
void clearAppSession();
