/*
 * Keeps server-sent event streams open for a test's clients and writes chat events to them. An
 * accepted request gets a chunked response left open, whose socket joins a shared list when it
 * opens. Each event the chat records is framed and written as one chunk to the listed sockets that
 * are still connected. Ending or cutting the streams empties that list, so later events reach only
 * clients that connect again.
 */
#include "support/fake_pbx/fake_pbx_chat_stream.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"

#include "runtime/json/ordered_json.h"

#include <QJsonDocument>
#include <QTcpSocket>

namespace {

// The size line is in hex: 26 bytes start with "1a". Empty input gives "0\r\n\r\n", the bytes that
// end a chunked body.
QByteArray chunkOf(const QByteArray &bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

} // namespace

FakePbxChatStream::FakePbxChatStream(FakePbx &pbx, FakePbxChat &chat)
    : m_pbx(pbx)
{
    pbx.server().route("GET", QStringLiteral("/api/v1/mobile/chat/events"),
                       [this](const HttpRequest &request) { return answer(request); });
    chat.recorded = [this](const QJsonObject &event) {
        if (pushEvents)
            push(event);
    };
}

HttpResponse FakePbxChatStream::answer(const HttpRequest &request)
{
    // Noted before any check, so refused and dropped requests count in requests() too.
    lastEventIds.append(request.headers.contains("last-event-id")
                            ? std::optional<QByteArray>(request.header("last-event-id"))
                            : std::nullopt);
    if (m_pbx.down)
        return HttpResponse::ofMode(HttpResponse::Mode::close);
    // Comes after the down check, so an outage uses up no refusal, and before the session check,
    // so a refusal needs no valid session.
    if (!m_refusals.isEmpty())
        return m_refusals.takeFirst();
    if (m_pbx.rejectSessions || !m_pbx.sessions.contains(m_pbx.tokenOf(request)))
        return HttpResponse::error(401, QStringLiteral("MOBILE_SESSION_INVALID"),
                                   QStringLiteral("The session is not valid."));
    HttpResponse response = HttpResponse::ofMode(HttpResponse::Mode::chunked);
    response.withHeader("content-type", "text/event-stream");
    response.withHeader("cache-control", "no-cache");
    response.keepOpen = true;
    response.opened = [this](QTcpSocket *socket) { m_streams.append(socket); };
    return response;
}

void FakePbxChatStream::refuseWith(HttpResponse response, int times)
{
    for (int i = 0; i < times; ++i)
        m_refusals.append(response);
}

QList<QTcpSocket *> FakePbxChatStream::open() const
{
    QList<QTcpSocket *> sockets;
    for (const auto &socket : m_streams) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            sockets.append(socket);
    }
    return sockets;
}

int FakePbxChatStream::openStreams() const
{
    return int(open().size());
}

void FakePbxChatStream::write(const QByteArray &bytes)
{
    for (QTcpSocket *socket : open())
        socket->write(chunkOf(bytes));
}

QByteArray FakePbxChatStream::frameOf(const QJsonObject &event)
{
    return "id: " + QByteArray::number(event.value(QStringLiteral("seq")).toInteger()) +
           "\nevent: " + event.value(QStringLiteral("type")).toString().toUtf8() +
           "\ndata: " + halvestra::compactJson(event) + "\n\n";
}

void FakePbxChatStream::push(const QJsonObject &event)
{
    const QByteArray frame = frameOf(event);
    if (!m_cutAfter) {
        write(frame);
        return;
    }
    // With 10, event 7 is sent as "id: 7\neven". A count beyond the frame's length sends all of it
    // before the cut.
    write(frame.left(*m_cutAfter));
    m_cutAfter.reset();
    cut();
}

void FakePbxChatStream::pushNamed(const QByteArray &name, const QJsonObject &data)
{
    write("event: " + name + "\ndata: " + halvestra::compactJson(data) + "\n\n");
}

void FakePbxChatStream::ping()
{
    write(": keep-alive\n\n");
}

void FakePbxChatStream::endBody()
{
    // Written raw, because write() would wrap this end marker as chunk data.
    for (QTcpSocket *socket : open())
        socket->write("0\r\n\r\n");
    m_streams.clear();
}

void FakePbxChatStream::cut()
{
    for (QTcpSocket *socket : open()) {
        // abort() discards unsent bytes, so without the flush a partial frame might never leave.
        socket->flush();
        socket->abort();
    }
    m_streams.clear();
}
