/*
 * Starts one desktop session before the tests of a binary and keeps it in a function-local static
 * until TearDown(). If it cannot start, the static stays null and the reason is kept, which lets
 * each test skip itself instead of failing.
 */
#include "support/desktop_session/desktop_session_environment.h"

#include <QDBusConnection>

#include <memory>

namespace {

std::unique_ptr<DesktopTestSession> &running()
{
    static std::unique_ptr<DesktopTestSession> session;
    return session;
}

QString &reason()
{
    static QString text;
    return text;
}

} // namespace

void DesktopSessionEnvironment::SetUp()
{
    // A session bus already in use would keep talking to the session the tests run in.
    if (QDBusConnection(QStringLiteral("qt_default_session_bus")).isConnected()) {
        reason() = QStringLiteral("the session bus was used before the desktop session started");
        return;
    }
    auto session = std::make_unique<DesktopTestSession>();
    // On failure the local session is destroyed on return, which ends whatever part of it had
    // started.
    if (!session->start(m_options.keyring) || (m_options.display && !session->startDisplay())) {
        reason() = QStringLiteral("no desktop session: ") + session->error();
        return;
    }
    session->exportToProcess();
    running() = std::move(session);
}

void DesktopSessionEnvironment::TearDown()
{
    // Ends the helper processes now, not during static destruction at exit.
    running().reset();
}

DesktopTestSession *DesktopSessionEnvironment::session()
{
    return running().get();
}

QString DesktopSessionEnvironment::skipReason()
{
    return reason();
}

const DesktopSessionEnvironment *registerDesktopSessionEnvironment(DesktopSessionOptions options)
{
    // GoogleTest takes ownership and deletes it, so the returned pointer must not be deleted.
    auto *environment = new DesktopSessionEnvironment(options);
    ::testing::AddGlobalTestEnvironment(environment);
    return environment;
}
