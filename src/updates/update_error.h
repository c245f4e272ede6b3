#pragma once

#include <QString>

#include <stdexcept>

namespace halvestra {

// Why an update step failed. The updater tells the user "signature" for the format kind (the
// package itself is wrong) and "network" for everything else.
class UpdateError : public std::runtime_error
{
public:
    enum class Kind { format, http, fileSystem, state };

    UpdateError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
        , m_message(message)
    {}
    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace halvestra
