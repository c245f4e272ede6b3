#pragma once

#include "support/fake_pbx/fake_http_server.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <optional>

class FakePbx;
class FakePbxChat;
class QTcpSocket;

// The PBX's live chat stream: "/v1/mobile/chat/events" answers text/event-stream in chunked
// encoding and stays open, and every event the chat store records is pushed to the open streams
// as "id:", "event:" and "data:" lines. The test can also write raw bytes split anywhere, end
// the body, cut the connections, stay silent, or refuse the next connections.
class FakePbxChatStream
{
public:
    FakePbxChatStream(FakePbx &pbx, FakePbxChat &chat);

    // The "Last-Event-ID" of every request, in order; none when the header was absent.
    QList<std::optional<QByteArray>> lastEventIds;
    // Whether recorded events are pushed (the stream stays silent otherwise).
    bool pushEvents = true;

    // The next `times` requests get this answer instead (an error body, another status).
    void refuseWith(HttpResponse response, int times = 1);
    // Requests so far, and streams still open.
    int requests() const { return int(lastEventIds.size()); }
    int openStreams() const;

    // One chunk of raw bytes to every open stream.
    void write(const QByteArray &bytes);
    // An event as the PBX sends it (one chunk).
    void push(const QJsonObject &event);
    void pushNamed(const QByteArray &name, const QJsonObject &data);
    void ping();
    // The body ends normally; the streams are no longer written to.
    void endBody();
    // The connections are cut without an end.
    void cut();
    // The next pushed event is cut after this many of its bytes, and the connection with it.
    void cutNextPushAfter(qsizetype bytes) { m_cutAfter = bytes; }

    // The wire form of an event.
    static QByteArray frameOf(const QJsonObject &event);

private:
    HttpResponse answer(const HttpRequest &request);
    QList<QTcpSocket *> open() const;

    FakePbx &m_pbx;
    QList<QPointer<QTcpSocket>> m_streams;
    QList<HttpResponse> m_refusals;
    std::optional<qsizetype> m_cutAfter;
};
