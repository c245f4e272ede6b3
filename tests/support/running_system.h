#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets HALVESTRA_OS (ios, android, macos, windows) for one scope and restores it afterwards, so a
// test can see what the running system decides, e.g. the computer or phone wording.
class RunningSystem
{
public:
    explicit RunningSystem(const char *os)
        : m_had(qEnvironmentVariableIsSet("HALVESTRA_OS"))
        , m_old(qgetenv("HALVESTRA_OS"))
    {
        qputenv("HALVESTRA_OS", os);
    }
    ~RunningSystem()
    {
        if (m_had)
            qputenv("HALVESTRA_OS", m_old);
        else
            qunsetenv("HALVESTRA_OS");
    }
    RunningSystem(const RunningSystem &) = delete;
    RunningSystem &operator=(const RunningSystem &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
