#pragma once

#include "support/fake_pbx/fake_pbx.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The voicemail resource of a FakePbx, served from the state below to signed-in requests. Ids
// arrive percent-encoded in the path and are decoded before they are looked up.
class FakePbxVoicemail
{
public:
    explicit FakePbxVoicemail(FakePbx &pbx);

    // "/v1/mobile/voicemail": {"mailboxes", "items", "contentFrom"?}.
    QJsonArray mailboxes;
    QJsonArray items;
    std::optional<QString> contentFrom;
    // ".../<id>/audio": the recording per message id; a message without one answers 404.
    QMap<QString, QByteArray> recordings;

    // Set to answer a route with something else (an error, silence, a held answer).
    std::optional<HttpResponse> listFault;
    std::optional<HttpResponse> audioFault;
    std::optional<HttpResponse> heardFault;
    std::optional<HttpResponse> deleteFault;

    // Builders of the wire objects.
    static QJsonObject mailbox(const QString &id, const QString &label,
                               const std::optional<QString> &number, bool own, bool shared = false);
    static QJsonObject message(const QString &id, const QString &mailboxId,
                               const std::optional<QString> &callerName,
                               const std::optional<QString> &callerNumber, const QString &createdAt,
                               double durationSeconds, bool heard);

    // A mono 16-bit PCM WAV file: a tone of the given length, then silence.
    static QByteArray toneThenSilence(int toneMs, int silenceMs, int sampleRate = 48000,
                                      double amplitude = 0.5, double frequency = 440);

    // The requests that reached the voicemail resource, as "METHOD path" (path still encoded).
    QStringList requestLog() const;

private:
    QJsonObject listing() const;
    qsizetype indexOf(const QString &id) const;

    FakePbx &m_pbx;
};
