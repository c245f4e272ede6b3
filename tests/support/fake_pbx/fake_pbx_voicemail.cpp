/*
 * Keeps a voicemail box in JSON members and serves listing, audio, heard marks and deletion from
 * them. Handlers take the message id from the request path, find the item through indexOf and edit
 * the items array in place, so the next listing reflects the change. Audio is looked up in
 * recordings alone, independently of items. Each route checks its fault first, which leaves the
 * state unchanged, and an unknown id ends in a 404. The remaining functions build wire objects, a
 * test recording and a log of requests.
 */
#include "support/fake_pbx/fake_pbx_voicemail.h"

#include <QUrl>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

// The id in the path segment before the given tail ("" for the last segment).
QString idOf(const HttpRequest &request, int fromEnd)
{
    // The split comes before the decoding, so an encoded slash stays inside its id: in
    // ".../voicemail/a%2Fb/audio" with fromEnd 1 the segment is "a%2Fb" and the result "a/b".
    const QStringList segments = request.path.split(u'/');
    return QUrl::fromPercentEncoding(segments.at(segments.size() - 1 - fromEnd).toUtf8());
}

// WAV fields are little-endian, so the bytes are laid out explicitly and come out the same on a
// host of either byte order.
void appendU32(QByteArray &bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

void appendU16(QByteArray &bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

} // namespace

FakePbxVoicemail::FakePbxVoicemail(FakePbx &pbx)
    : m_pbx(pbx)
{
    // Captured by value in the handlers below, because this local is gone by the time a request
    // arrives.
    const auto notFound = [] {
        return HttpResponse::error(404, QStringLiteral("VOICEMAIL_NOT_FOUND"),
                                   QStringLiteral("No such message."));
    };
    FakeHttpServer &server = pbx.server();
    server.route("GET", "/api/v1/mobile/voicemail", pbx.signedIn([this](const HttpRequest &) {
        return listFault ? *listFault : HttpResponse::json(listing());
    }));
    server.route("GET", "/api/v1/mobile/voicemail/*/audio",
                 pbx.signedIn([this, notFound](const HttpRequest &request) {
                     if (audioFault)
                         return *audioFault;
                     const QString id = idOf(request, 1);
                     if (!recordings.contains(id))
                         return notFound();
                     return HttpResponse::bytes(recordings.value(id), "audio/wav");
                 }));
    // Registers one PATCH route per mark. The flag is worked out here and copied into the handler,
    // so each route sets its own fixed value and repeating a request has no further effect.
    for (const char *mark : {"heard", "unheard"}) {
        const bool heard = QByteArray(mark) == "heard";
        server.route("PATCH", QStringLiteral("/api/v1/mobile/voicemail/*/") + QLatin1String(mark),
                     pbx.signedIn([this, heard, notFound](const HttpRequest &request) {
                         if (heardFault)
                             return *heardFault;
                         const qsizetype at = indexOf(idOf(request, 1));
                         if (at < 0)
                             return notFound();
                         // toObject returns a copy, so the listing changes only through the
                         // replace below; the answer is the updated item.
                         QJsonObject item = items.at(at).toObject();
                         item.insert(QStringLiteral("heard"), heard);
                         items.replace(at, item);
                         return HttpResponse::json(item);
                     }));
    }
    server.route("DELETE", "/api/v1/mobile/voicemail/*",
                 pbx.signedIn([this, notFound](const HttpRequest &request) {
                     if (deleteFault)
                         return *deleteFault;
                     const qsizetype at = indexOf(idOf(request, 0));
                     if (at < 0)
                         return notFound();
                     // Only the item goes: its entry in recordings stays, and later items move
                     // down one index, which is why positions are looked up afresh per request.
                     items.removeAt(at);
                     HttpResponse done;
                     done.status = 204;
                     return done;
                 }));
}

QJsonObject FakePbxVoicemail::listing() const
{
    QJsonObject answer{{QStringLiteral("mailboxes"), mailboxes}, {QStringLiteral("items"), items}};
    if (contentFrom)
        answer.insert(QStringLiteral("contentFrom"), *contentFrom);
    return answer;
}

// Returns the first match, so with duplicate ids the later ones are out of reach until the first
// is removed.
qsizetype FakePbxVoicemail::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

// Filters the server's whole request list by path prefix and keeps its order, including requests
// that were answered with a fault or a 404.
QStringList FakePbxVoicemail::requestLog() const
{
    QStringList log;
    for (const HttpRequest &request : m_pbx.server().requests()) {
        if (request.path.startsWith(QStringLiteral("/api/v1/mobile/voicemail")))
            log << QString::fromLatin1(request.method) + u' ' + request.path;
    }
    return log;
}

QJsonObject FakePbxVoicemail::mailbox(const QString &id, const QString &label,
                                      const std::optional<QString> &number, bool own, bool shared)
{
    // Both counts start at 0 and are not recalculated by the heard or delete routes.
    QJsonObject box{{QStringLiteral("id"), id},    {QStringLiteral("label"), label},
                    {QStringLiteral("own"), own},  {QStringLiteral("shared"), shared},
                    {QStringLiteral("unread"), 0}, {QStringLiteral("total"), 0}};
    if (number)
        box.insert(QStringLiteral("number"), *number);
    return box;
}

QJsonObject FakePbxVoicemail::message(const QString &id, const QString &mailboxId,
                                      const std::optional<QString> &callerName,
                                      const std::optional<QString> &callerNumber,
                                      const QString &createdAt, double durationSeconds, bool heard)
{
    QJsonObject item{{QStringLiteral("id"), id},
                     {QStringLiteral("mailboxId"), mailboxId},
                     {QStringLiteral("createdAt"), createdAt},
                     {QStringLiteral("durationSeconds"), durationSeconds},
                     {QStringLiteral("heard"), heard}};
    // An unset name or number leaves its key out, while a set but empty string is sent as "".
    if (callerName)
        item.insert(QStringLiteral("callerName"), *callerName);
    if (callerNumber)
        item.insert(QStringLiteral("callerNumber"), *callerNumber);
    return item;
}

QByteArray FakePbxVoicemail::toneThenSilence(int toneMs, int silenceMs, int sampleRate,
                                             double amplitude, double frequency)
{
    // Multiplying in 64 bits before dividing keeps the precision and avoids overflow: 48000
    // samples a second times 60000 ms is already beyond a 32-bit int.
    const qint64 toneSamples = qint64(sampleRate) * toneMs / 1000;
    const qint64 samples = toneSamples + qint64(sampleRate) * silenceMs / 1000;
    QByteArray wav("RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 36 bytes of remaining header plus 2 per
    // sample. One second of tone and half a second of silence at 48000 Hz make 72000 samples, so
    // 144036 here and 144000 in the data chunk.
    appendU32(wav, quint32(36 + samples * 2));
    wav.append("WAVEfmt ");
    appendU32(wav, 16);
    appendU16(wav, 1); // PCM
    appendU16(wav, 1); // mono
    appendU32(wav, quint32(sampleRate));
    // Bytes per second, then bytes per sample frame and bits per sample; all three follow from
    // mono 16-bit and must change together with the format.
    appendU32(wav, quint32(sampleRate * 2));
    appendU16(wav, 2);
    appendU16(wav, 16);
    wav.append("data");
    appendU32(wav, quint32(samples * 2));
    for (qint64 i = 0; i < samples; ++i) {
        const double value =
            i < toneSamples
                ? amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / sampleRate)
                : 0.0;
        // Scales -1..1 to the 16-bit range, so 0.5 peaks at about 16384. An amplitude above 1
        // would not fit. The cast to quint16 keeps the bit pattern of negative samples.
        appendU16(wav, quint16(qint16(std::lround(value * 32767))));
    }
    return wav;
}
