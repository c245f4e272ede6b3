#pragma once

#include <QString>

#include <exception>

namespace halvestra {

enum class ApiAddressError { invalid, insecure };

QString toString(ApiAddressError error);

class ApiAddressException : public std::exception
{
public:
    explicit ApiAddressException(ApiAddressError error);

    ApiAddressError error() const { return m_error; }
    QString toString() const;
    const char *what() const noexcept override { return m_text.constData(); }

private:
    ApiAddressError m_error;
    QByteArray m_text;
};

// The canonical API base address ("scheme://host[:port]/api") of a typed or received address.
// Throws ApiAddressException for anything that cannot be a PBX address.
QString normalizeApiAddress(const QString &input);

// True for hosts inside the local network. The host is given as a URI parser gives it: lower
// case, IPv6 literals without brackets.
bool isLocalApiHost(const QString &host);

} // namespace halvestra
