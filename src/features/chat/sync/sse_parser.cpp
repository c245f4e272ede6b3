/*
 * Cuts decoded text into lines and turns them into frames. Text after the last complete line waits
 * in m_pending for the next add(), while event and data fields gather across calls until an empty
 * line dispatches them; a comment line gives a ping at once.
 */
#include "features/chat/sync/sse_parser.h"

namespace halvestra {

namespace {

struct LineEnd
{
    qsizetype at = -1;
    qsizetype length = 0;
};

// The first complete line end; a CR as the very last character is not complete yet.
LineEnd lineEnd(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n')
            return {i, 1};
        if (c == u'\r') {
            // The LF of a CR LF may open the next chunk; taken as a line of its own, it would be
            // empty and dispatch the event too early.
            if (i + 1 == text.size())
                return {};
            return {i, text.at(i + 1) == u'\n' ? 2 : 1};
        }
    }
    return {};
}

} // namespace

QList<SseFrame> SseParser::add(const QString &chunk)
{
    m_pending += chunk;
    QList<SseFrame> frames;
    qsizetype start = 0;
    while (true) {
        const LineEnd end = lineEnd(m_pending, start);
        if (end.at < 0)
            break;
        line(QStringView(m_pending).sliced(start, end.at - start), frames);
        start = end.at + end.length;
    }
    m_pending.remove(0, start);
    // Measured after complete lines are removed, so a large chunk of short lines passes.
    if (m_pending.size() > m_cap)
        throw SseOverflowException();
    return frames;
}

void SseParser::line(QStringView line, QList<SseFrame> &frames)
{
    if (line.isEmpty()) {
        if (!m_data.isEmpty())
            frames.append(SseData{m_data.join(u'\n'), m_event});
        clearEvent();
        return;
    }
    if (line.startsWith(u':')) {
        frames.append(SsePing{});
        return;
    }
    const qsizetype colon = line.indexOf(u':');
    const QStringView name = colon < 0 ? line : line.first(colon);
    QStringView value = colon < 0 ? QStringView() : line.sliced(colon + 1);
    if (value.startsWith(u' '))
        value = value.sliced(1);
    // "id" is ignored like any unknown field: resuming follows the applied sequence number.
    if (name == u"event") {
        m_event = value.toString();
    } else if (name == u"data") {
        // The extra one counts the joining line feed, so empty data lines also use up the cap:
        // "ab" and "c" count 5.
        m_dataSize += value.size() + 1;
        if (m_dataSize > m_cap)
            throw SseOverflowException();
        m_data.append(value.toString());
    }
}

void SseParser::clearEvent()
{
    m_event.reset();
    m_data.clear();
    m_dataSize = 0;
}

} // namespace halvestra
