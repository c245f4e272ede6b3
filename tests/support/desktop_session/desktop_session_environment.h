#pragma once

#include "support/desktop_session/desktop_test_session.h"

#include <gtest/gtest.h>

// One desktop session for a whole test binary, started before its first test and stopped after
// its last. The process's session bus and secret service point at it, so a binary that
// registers it never touches the session it runs in. Register it from a test file:
//   static const auto *session = registerDesktopSessionEnvironment({.keyring = true});
struct DesktopSessionOptions
{
    bool keyring = false;
    bool display = false;
};

class DesktopSessionEnvironment : public ::testing::Environment
{
public:
    explicit DesktopSessionEnvironment(DesktopSessionOptions options)
        : m_options(options)
    {}
    void SetUp() override;
    void TearDown() override;

    // The running session, or nullptr when it could not start (see skipReason()).
    static DesktopTestSession *session();
    static QString skipReason();

private:
    DesktopSessionOptions m_options;
};

const DesktopSessionEnvironment *registerDesktopSessionEnvironment(DesktopSessionOptions options);

// Inside a test: skips it unless the shared session runs.
#define REQUIRE_DESKTOP_SESSION()                                                                  \
    do {                                                                                           \
        if (!DesktopSessionEnvironment::session())                                                 \
            GTEST_SKIP() << DesktopSessionEnvironment::skipReason().toStdString();                 \
    } while (false)
