// The event-stream parser over arbitrary bytes cut into arbitrary chunks and decoded across the
// cuts as the stream does: the pieces give the same frames as their whole text fed at once, or
// the parser gives up with SseOverflowException; it never crashes or grows past its cap.
#include "features/chat/sync/sse_parser.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace halvestra;

constexpr qsizetype cap = 4096;

struct Outcome
{
    QList<SseFrame> frames;
    bool overflow = false;
};

Outcome parse(const QList<QString> &pieces)
{
    Outcome outcome;
    SseParser parser(cap);
    try {
        for (const QString &piece : pieces)
            outcome.frames.append(parser.add(piece));
    } catch (const SseOverflowException &) {
        outcome.overflow = true;
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the cut points; the rest is the body.
    quint32 seed = data[0];
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QList<QByteArray> chunks;
    qsizetype at = 0;
    while (at < body.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = 1 + qsizetype((seed >> 16) % 17);
        chunks.append(body.mid(at, length));
        at += length;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QList<QString> pieces;
    QString text;
    for (const QByteArray &chunk : std::as_const(chunks)) {
        pieces.append(decoder.decode(chunk));
        text += pieces.last();
    }
    const Outcome whole = parse({text});
    const Outcome cut = parse(pieces);
    if (!whole.overflow && !cut.overflow && !(whole.frames == cut.frames))
        std::abort();
    for (const SseFrame &frame : cut.frames) {
        if (const auto *event = std::get_if<SseData>(&frame); event && event->data.size() > cap)
            std::abort();
    }
    return 0;
}
