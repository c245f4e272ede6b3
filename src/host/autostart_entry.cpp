#include "host/autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace halvestra {

namespace {

// Entry keys whose value switches the entry off.
bool switchedOff(const QString &line)
{
    const QString compact = QString(line).remove(u' ');
    return compact == QLatin1String("Hidden=true") ||
           compact == QLatin1String("X-GNOME-Autostart-enabled=false");
}

} // namespace

QString desktopExecArgument(const QString &argument)
{
    // Quoting rule first: inside double quotes, escape " ` $ and \ with a backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // A literal percent sign is doubled (field codes); then the string escapes of the value.
    quoted.replace(u'%', QStringLiteral("%%"));
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

AutostartEntry::AutostartEntry()
    : AutostartEntry(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/autostart/io.tamor.halvestra.desktop"),
                     QCoreApplication::applicationFilePath())
{}

AutostartEntry::AutostartEntry(QString entryPath, QString executable)
    : m_path(std::move(entryPath))
    , m_executable(std::move(executable))
{}

bool AutostartEntry::isEnabled() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(u'\n');
    return std::none_of(lines.begin(), lines.end(),
                        [](const QString &line) { return switchedOff(line.trimmed()); });
}

bool AutostartEntry::setEnabled(bool enabled) const
{
    if (!enabled)
        return !QFileInfo::exists(m_path) || QFile::remove(m_path);
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Halvestra\n"
                                         "Exec=") +
                          desktopExecArgument(m_executable) +
                          QStringLiteral(" --background\n"
                                         "X-GNOME-Autostart-enabled=true\n");
    file.write(entry.toUtf8());
    return file.commit();
}

} // namespace halvestra
