#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A desktop session of the test's own: a private D-Bus session bus that activates nothing, with
// its own unlocked gnome-keyring, and on request an X display of its own with openbox. Nothing
// is shared with tests running beside it; everything it started ends with it.
class DesktopTestSession
{
public:
    DesktopTestSession();
    ~DesktopTestSession();
    DesktopTestSession(const DesktopTestSession &) = delete;
    DesktopTestSession &operator=(const DesktopTestSession &) = delete;

    // The bus, and the keyring on it when asked; false (see error()) when a tool is missing.
    bool start(bool withKeyring);
    // Xvfb with openbox managing it; false when a tool is missing or it did not come up.
    bool startDisplay();
    void stop();

    const QString &busAddress() const { return m_busAddress; }
    const QString &display() const { return m_display; }
    const QString &error() const { return m_error; }
    // A connection of its own to the private bus (named after the address).
    QDBusConnection bus() const;
    // The system environment with the private bus (and display, once started).
    QProcessEnvironment environment() const;
    // Points this process's session bus and secret service at the private bus; call before
    // anything in the process has used the session bus.
    void exportToProcess() const;

private:
    bool fail(const QString &error);
    bool startKeyring();

    QTemporaryDir m_scratch;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    std::unique_ptr<QProcess> m_x;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_busAddress;
    QString m_display;
    QString m_error;
};
