#pragma once

// What a soak watches of its own process: resident memory, open file descriptors and threads,
// read from /proc/self.

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace bench {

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

inline ProcessFigures processFigures()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = status.readAll();
    ProcessFigures figures;
    figures.rssMb = double(statusField(text, "VmRSS")) / 1024.0;
    figures.threads = int(statusField(text, "Threads"));
    // The listing holds one descriptor of its own while it reads, in every sample alike.
    figures.fds = int(QDir(QStringLiteral("/proc/self/fd"))
                          .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                          .size());
    return figures;
}

} // namespace bench
