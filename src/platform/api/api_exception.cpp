/*
 * Builds the errors with which API access fails and lets callers tell them apart by code or
 * status. The factories pair a client-side code with a fixed text; only responseInvalid takes a
 * status from its caller, the others use 0. The is... predicates compare the code and ignore
 * status and message.
 */
#include "platform/api/api_exception.h"

namespace halvestra {

// m_text is built by toString() from the status, code and message, so it must stay declared after
// them in the class. It is stored because what() hands out a pointer into it.
ApiException::ApiException(int statusCode, QString code, QString message, QJsonValue details)
    : m_statusCode(statusCode)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_text(toString().toUtf8())
{}

ApiException ApiException::canceled()
{
    return ApiException(0, QString::fromLatin1(apicodes::canceled),
                        QStringLiteral("The request was canceled."));
}

ApiException ApiException::responseInvalid(int statusCode)
{
    return ApiException(statusCode, QString::fromLatin1(apicodes::responseInvalid),
                        QStringLiteral("The Halvestra API returned an invalid response."));
}

ApiException ApiException::certificateRejected()
{
    return ApiException(0, QString::fromLatin1(apicodes::certificateRejected),
                        QStringLiteral("The server certificate was not accepted."));
}

ApiException ApiException::unavailable()
{
    return ApiException(0, QString::fromLatin1(apicodes::unavailable),
                        QStringLiteral("The Halvestra API is unavailable."));
}

bool ApiException::isCanceled() const
{
    return m_code == QLatin1String(apicodes::canceled);
}

bool ApiException::isCertificateRejected() const
{
    return m_code == QLatin1String(apicodes::certificateRejected);
}

QString ApiException::toString() const
{
    return QStringLiteral("ApiException(") + QString::number(m_statusCode) + QStringLiteral(", ") +
           m_code + QStringLiteral("): ") + m_message;
}

bool isUnansweredApiFailure(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so "no error" is answered first.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // Canceled and certificate-rejected errors carry status 0 too, so they also count.
        return e.statusCode() == 0;
    } catch (...) {
        return false;
    }
}

} // namespace halvestra
