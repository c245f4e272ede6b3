#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace halvestra {

// Opens files with the desktop's default application through xdg-open, started without a
// shell with the checked path as its only argument.
class FileOpener : public QObject
{
    Q_OBJECT
public:
    // An opener still running after this long has started the application in its own process.
    static constexpr std::chrono::milliseconds startedAfter{3000};

    explicit FileOpener(QObject *parent = nullptr);

    // done(true) when the opener accepted the file; false, with nothing started, for a path
    // that openableFile() refuses, and when the opener fails.
    void open(const QString &path, std::function<void(bool)> done);
};

} // namespace halvestra
