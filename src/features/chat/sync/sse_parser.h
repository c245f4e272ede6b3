#pragma once

#include "features/chat/sync/sse_frame.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace halvestra {

// A line or an event grew past the parser's cap: the connection is given up like a broken one.
class SseOverflowException : public std::runtime_error
{
public:
    SseOverflowException()
        : std::runtime_error("the event stream sent a line or an event that is too long")
    {}
};

// The incremental parser of one event-stream connection: decoded text in, frames out. Lines end
// with LF, CR LF or a lone CR; a CR at the end of the text waits for the next chunk.
class SseParser
{
public:
    // Characters a pending line, or the data of one event, may hold.
    static constexpr qsizetype defaultCap = 1024 * 1024;

    explicit SseParser(qsizetype cap = defaultCap)
        : m_cap(cap)
    {}

    // The frames this chunk completed, in order. Throws SseOverflowException past the cap.
    QList<SseFrame> add(const QString &chunk);

private:
    void line(QStringView line, QList<SseFrame> &frames);
    void clearEvent();

    qsizetype m_cap;
    QString m_pending;
    std::optional<QString> m_event;
    QStringList m_data;
    qsizetype m_dataSize = 0;
};

} // namespace halvestra
