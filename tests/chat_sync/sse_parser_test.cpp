/*
 * Feeds pieces of server-sent event text to SseParser and compares the frames it hands back. A
 * table pairs inputs with expected frames, and its inputs run whole, cut in two and one character
 * at a time, so the result must not depend on where the stream is cut. The other tests drive a
 * parser by hand to show what stays pending between chunks and when the size cap throws.
 */
#include "features/chat/sync/sse_parser.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

QString t(const char16_t *text)
{
    return QString::fromUtf16(text);
}

struct ParserCase
{
    const char *name;
    QString text;
    // Expected frames in the order they come out, gathered over the whole input.
    QList<SseFrame> frames;
};

SseData data(const QString &text, std::optional<QString> event = std::nullopt)
{
    return SseData{text, std::move(event)};
}

QList<ParserCase> cases()
{
    return {
        {"two data lines join with LF", t(u"data: a\ndata: b\n\n"), {data(t(u"a\nb"))}},
        {"CR LF lines with an event name",
         t(u"event: typing\r\ndata: {}\r\n\r\n"),
         {data(t(u"{}"), t(u"typing"))}},
        {"a lone CR ends a line",
         t(u"data: x\rdata: y\r\rdata: z\n\n"),
         {data(t(u"x\ny")), data(t(u"z"))}},
        {"a comment is a ping and nothing else", t(u": keep-alive\n"), {SsePing{}}},
        {"a comment inside an event",
         t(u"data: a\n: hi\ndata: b\n\n"),
         {SsePing{}, data(t(u"a\nb"))}},
        {"blank lines without data yield nothing", t(u"\n\n"), {}},
        {"a field name without a colon has an empty value", t(u"data\n\n"), {data(QString())}},
        {"only one space is removed", t(u"data:  x\n\n"), {data(t(u" x"))}},
        {"no space to remove", t(u"data:x\n\n"), {data(t(u"x"))}},
        {"the id goes nowhere", t(u"id: 17\ndata: x\n\n"), {data(t(u"x"))}},
        {"retry and unknown fields are ignored",
         t(u"retry: 5000\nfoo: bar\ndata: x\n\n"),
         {data(t(u"x"))}},
        {"an unfinished event is not emitted", t(u"data: x\n"), {}},
        {"the event name ends with its event",
         t(u"event: a\ndata: 1\n\ndata: 2\n\n"),
         {data(t(u"1"), t(u"a")), data(t(u"2"))}},
        {"an event name without data is forgotten", t(u"event: a\n\ndata: 2\n\n"), {data(t(u"2"))}},
        {"a colon inside the value stays", t(u"data: a: b\n\n"), {data(t(u"a: b"))}},
        {"a trailing CR waits for more", t(u"data: x\r"), {}},
        {"non-ASCII text", t(u"data: zażółć 😀\n\n"), {data(t(u"zażółć 😀"))}},
    };
}

QList<SseFrame> feed(const QList<QString> &chunks)
{
    // One parser takes all the chunks, because an unfinished line or event has to survive from one
    // add to the next.
    SseParser parser;
    QList<SseFrame> frames;
    for (const QString &chunk : chunks)
        frames.append(parser.add(chunk));
    return frames;
}

} // namespace

TEST(SseParser, TableWholeAndSplitAtEveryBoundary)
{
    for (const ParserCase &c : cases()) {
        EXPECT_EQ(feed({c.text}), c.frames) << c.name << " (whole)";
        // The upper bound is included, so the input is also run with an empty first chunk and with
        // an empty last one.
        for (qsizetype at = 0; at <= c.text.size(); ++at) {
            EXPECT_EQ(feed({c.text.left(at), c.text.mid(at)}), c.frames)
                << c.name << " (split at " << at << ")";
        }
        QList<QString> single;
        for (const QChar ch : c.text)
            single.append(QString(ch));
        EXPECT_EQ(feed(single), c.frames) << c.name << " (one character at a time)";
    }
}

TEST(SseParser, CrLfSplitAcrossChunksIsOneTerminator)
{
    SseParser parser;
    EXPECT_TRUE(parser.add(t(u"data: x\r")).isEmpty());
    // The LF completes the CR LF of "data: x"; only the next CR LF closes the event.
    EXPECT_TRUE(parser.add(t(u"\n")).isEmpty());
    const QList<SseFrame> expected{data(t(u"x"))};
    // Had the lone LF counted as a blank line, the event would have come out one call earlier.
    EXPECT_EQ(parser.add(t(u"\r\n")), expected);
}

TEST(SseParser, PendingLineAndEventDataAreCapped)
{
    {
        // The field name, colon and space take 6 characters and the digits 10, so the line fills
        // the cap of 16 exactly; one more makes 17 and throws.
        SseParser parser(16);
        EXPECT_NO_THROW(parser.add(t(u"data: 0123456789"))); // 16 characters pending
        EXPECT_THROW(parser.add(t(u"x")), SseOverflowException);
    }
    {
        // Many short lines of one event grow its data past the cap.
        SseParser parser(16);
        EXPECT_NO_THROW(parser.add(t(u"data: 0123456\n")));
        // The line itself is 16 characters and fits, but its 10 characters of data on top of the 7
        // already held pass the cap.
        EXPECT_THROW(parser.add(t(u"data: 0123456789\n")), SseOverflowException);
    }
    {
        // Lines that end are never counted against the pending cap.
        SseParser parser(16);
        // The line is 26 characters long, over the cap, but arrives together with its LF.
        for (int i = 0; i < 100; ++i)
            EXPECT_NO_THROW(parser.add(t(u": a comment of some length\n")));
    }
    {
        // Completed events free their data.
        SseParser parser(16);
        // At 7 characters an event, data kept from earlier events would pass 16 in the third
        // round.
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(parser.add(t(u"data: 0123456\n\n")).size(), 1);
    }
}

TEST(SseParser, TheDefaultCapIsOneMebibyte)
{
    SseParser parser;
    const QString nearly(SseParser::defaultCap - 10, u'a');
    EXPECT_NO_THROW(parser.add(t(u"data: ") + nearly));
    EXPECT_THROW(parser.add(QString(20, u'a')), SseOverflowException);
}
