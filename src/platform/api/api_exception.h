#pragma once

#include <QJsonValue>
#include <QString>

#include <exception>

namespace halvestra {

namespace apicodes {
inline constexpr char canceled[] = "API_CANCELED";
inline constexpr char responseInvalid[] = "API_RESPONSE_INVALID";
inline constexpr char certificateRejected[] = "API_CERTIFICATE_REJECTED";
inline constexpr char unavailable[] = "API_UNAVAILABLE";
} // namespace apicodes

// The one error type of PBX API access: an HTTP status (0 without a usable answer), a client-side
// or server code, a technical message and the server's "details" (null for client-side codes).
class ApiException : public std::exception
{
public:
    ApiException(int statusCode, QString code, QString message,
                 QJsonValue details = QJsonValue::Null);

    static ApiException canceled();
    static ApiException responseInvalid(int statusCode);
    static ApiException certificateRejected();
    static ApiException unavailable();

    int statusCode() const { return m_statusCode; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QJsonValue &details() const { return m_details; }
    bool isCanceled() const;
    bool isCertificateRejected() const;

    QString toString() const;
    const char *what() const noexcept override { return m_text.constData(); }

private:
    int m_statusCode;
    QString m_code;
    QString m_message;
    QJsonValue m_details;
    QByteArray m_text;
};

// Whether a failure is an ApiException that got no HTTP answer at all (status 0): the PBX could
// not be reached, as opposed to any other failure.
bool isUnansweredApiFailure(const std::exception_ptr &error);

} // namespace halvestra
