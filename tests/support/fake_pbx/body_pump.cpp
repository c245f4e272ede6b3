/*
 * Sends a body to a socket piece by piece, driven by the socket's bytesWritten signal and, when a
 * rate is set, by a timer that hands out an allowance of bytes. Both lead to pump(), which tops up
 * the socket's buffer until the body is queued, the allowance is spent or the buffer is full.
 * m_finished doubles as the running flag: once it is empty, later signals do nothing.
 */
#include "support/fake_pbx/body_pump.h"

#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace std::chrono_literals;

namespace {

// What may wait in the socket's buffer, and what one read takes from the source.
constexpr qint64 queuedMost = 4 * 1024 * 1024;
constexpr qint64 pieceMost = 1024 * 1024;
constexpr auto tickEvery = 20ms;

} // namespace

BodyPump::BodyPump(QTcpSocket *socket, const Source &source, qint64 bytesPerSecond,
                   std::function<void()> finished)
    : QObject(socket)
    , m_socket(socket)
    , m_bytes(source.bytes)
    , m_at(source.offset)
    , m_left(source.length)
    , m_bytesPerSecond(bytesPerSecond)
    , m_finished(std::move(finished))
{
    if (!source.file.isEmpty()) {
        m_file.setFileName(source.file);
        if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(source.offset)) {
            m_socket->abort();
            return;
        }
    }
    connect(socket, &QTcpSocket::bytesWritten, this, &BodyPump::pump);
    if (m_bytesPerSecond > 0) {
        connect(&m_tick, &QTimer::timeout, this, [this] {
            // At 1,000,000 bytes a second each tick adds 20,000. The cap keeps a stalled socket
            // from saving up more than one second's worth.
            m_allowance = std::min(m_bytesPerSecond,
                                   m_allowance + m_bytesPerSecond * tickEvery.count() / 1000);
            pump();
        });
        m_tick.start(tickEvery);
    }
    pump();
}

QByteArray BodyPump::nextPiece(qint64 most)
{
    if (m_file.isOpen())
        return m_file.read(most);
    // Only the memory source needs m_at; the file keeps its own position.
    return m_bytes.mid(m_at, most);
}

void BodyPump::pump()
{
    if (!m_finished)
        return;
    // The check comes before the write, so the buffer may pass queuedMost by up to one piece.
    while (m_left > 0 && m_socket->bytesToWrite() < queuedMost) {
        qint64 most = std::min(pieceMost, m_left);
        if (m_bytesPerSecond > 0)
            most = std::min(most, m_allowance);
        if (most == 0)
            return;
        const QByteArray piece = nextPiece(most);
        if (piece.isEmpty()) {
            // The file ended early: the answer cannot be completed, as a failing disk would.
            m_finished = nullptr;
            m_socket->abort();
            return;
        }
        m_at += piece.size();
        m_left -= piece.size();
        if (m_bytesPerSecond > 0)
            m_allowance -= piece.size();
        m_socket->write(piece);
    }
    if (m_left == 0) {
        m_tick.stop();
        // Emptied before the call, so a pump() set off by the callback returns at once.
        std::exchange(m_finished, nullptr)();
    }
}
