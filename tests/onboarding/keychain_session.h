#pragma once

#include <QString>

// The session the real app keeps in the user's keychain, as the process tests see it.
namespace keychain_session {

// The stored access token, or empty; reading it changes nothing.
QString storedToken();
// Forgets the stored session, trust and identity.
void clear();

} // namespace keychain_session
