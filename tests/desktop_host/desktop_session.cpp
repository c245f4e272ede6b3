#include "support/desktop_session/desktop_session_environment.h"

// One private bus for every test of this binary: notifications, launch at login and file opening
// all run against it, never against the session the tests run in.
static const auto *session = registerDesktopSessionEnvironment({});
