#pragma once

#include "features/voicemail/voicemail_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>

namespace halvestra {

class ApiClient;

// The voicemail resource of the PBX over one signed-in client. Message ids enter the paths as
// single percent-encoded segments, so an id can never reach another resource. Every failure is
// an ApiException; an unreadable answer is "API_RESPONSE_INVALID".
class VoicemailApi
{
public:
    explicit VoicemailApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<VoicemailList> list() const;
    // The recording's WAV bytes; an empty answer gives zero bytes.
    QCoro::Task<QByteArray> audio(QString messageId) const;
    // The message as the PBX has it after the change.
    QCoro::Task<VoicemailMessage> setHeard(QString messageId, bool heard) const;
    QCoro::Task<void> remove(QString messageId) const;

    // The message's path; "." and ".." are refused as an invalid answer of the PBX.
    static QString messagePath(const QString &messageId);

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace halvestra
