#pragma once

// What a soak or a probe watches of its own process: resident memory, open file descriptors and
// threads, read from /proc/self.

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace processwatch {

struct ProcessFigures
{
    double rssMb = 0;
    int fds = 0;
    int threads = 0;
};

inline long statusField(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

inline QByteArray ownStatus()
{
    QFile status(QStringLiteral("/proc/self/status"));
    return status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
}

inline qint64 residentBytes()
{
    return qint64(statusField(ownStatus(), "VmRSS")) * 1024;
}

inline ProcessFigures processFigures()
{
    const QByteArray text = ownStatus();
    if (text.isEmpty())
        return {};
    ProcessFigures figures;
    figures.rssMb = double(statusField(text, "VmRSS")) / 1024.0;
    figures.threads = int(statusField(text, "Threads"));
    // The listing holds one descriptor of its own while it reads, in every sample alike.
    figures.fds = int(QDir(QStringLiteral("/proc/self/fd"))
                          .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                          .size());
    return figures;
}

} // namespace processwatch
