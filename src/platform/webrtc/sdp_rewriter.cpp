/*
 * Breaks SDP text into lists of lines, edits those lines by matching their prefixes, and joins
 * them again with CRLF. Parsing puts an "m=" line at index 0 of a section, and the section edits
 * rely on that by leaving index 0 to the port and format setters. The three text-to-text passes at
 * the namespace level (remote description, crossing offers, SIP output) parse their own copy,
 * change it and return new text, so no state passes between calls. Within a pass the order
 * matters: facts about the peer's text are read before the lines that carry them are overwritten.
 */
#include "platform/webrtc/sdp_rewriter.h"

#include <QRegularExpression>

namespace halvestra::webrtc {

namespace {

// Compared with the whole text after "a=", case-sensitively, so a longer attribute that merely
// starts with one of these words is not taken for a direction.
const QStringList kDirections{QStringLiteral("sendrecv"), QStringLiteral("sendonly"),
                              QStringLiteral("recvonly"), QStringLiteral("inactive")};

// The first direction line wins. Without one the result is empty, which lets the caller fall back
// to another level.
std::optional<TransceiverDirection> directionIn(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("a=")))
            continue;
        const QString name = line.mid(2);
        if (kDirections.contains(name))
            return parseTransceiverDirection(name);
    }
    return std::nullopt;
}

// Matches "a=name" and "a=name:value". The character after the name must be a colon or the end of
// the line, so "mid" does not match "a=midi:1".
bool isAttribute(const QString &line, const QString &name)
{
    // The length test comes first because it keeps the later at(name.size() + 2) in range once the
    // equal-length case is ruled out.
    if (!line.startsWith(QLatin1String("a=")) || line.size() < name.size() + 2)
        return false;
    if (QStringView(line).mid(2, name.size()) != name)
        return false;
    return line.size() == name.size() + 2 || line.at(name.size() + 2) == QLatin1Char(':');
}

} // namespace

// "m=audio 9 RTP/AVP 0" gives "audio". An empty section gives an empty string, since value(0) does
// not fail.
QString SdpMedia::kind() const
{
    return lines.value(0).mid(2).section(QLatin1Char(' '), 0, 0);
}

// Drops a port count, so "5004/2" gives 5004. Text that is not a number gives 0, which the callers
// treat like a rejected m-line.
int SdpMedia::port() const
{
    return lines.value(0).section(QLatin1Char(' '), 1, 1).section(QLatin1Char('/'), 0, 0).toInt();
}

// Replaces the whole second field, including a "/count" suffix. A line with fewer than two fields
// is left as it is.
void SdpMedia::setPort(int port)
{
    QStringList parts = lines.value(0).split(QLatin1Char(' '));
    if (parts.size() < 2)
        return;
    parts[1] = QString::number(port);
    lines[0] = parts.join(QLatin1Char(' '));
}

// Skips media, port and protocol: "m=audio 9 RTP/AVP 111 0" gives "111" and "0".
QStringList SdpMedia::formats() const
{
    return lines.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(3);
}

// Needs an existing "m=" line to write to. The first three fields stay and the old formats are all
// replaced, so callers pass the complete list.
void SdpMedia::setFormats(const QStringList &formats)
{
    QStringList parts = lines.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 3);
    parts.append(formats);
    lines[0] = parts.join(QLatin1Char(' '));
}

// The offset skips "a=", the name and the colon: for "a=mid:0" it is 6, leaving "0". A flag
// without a value also gives an empty string, so presence has to be asked of hasAttribute.
QString SdpMedia::attribute(const QString &name) const
{
    for (const QString &line : lines) {
        if (isAttribute(line, name))
            return line.mid(name.size() + 3);
    }
    return {};
}

bool SdpMedia::hasAttribute(const QString &name) const
{
    for (const QString &line : lines) {
        if (isAttribute(line, name))
            return true;
    }
    return false;
}

void SdpMedia::removeAttributes(const QString &name)
{
    // Runs backwards so that a removal does not shift lines still to be visited, and stops at 1 to
    // keep the "m=" line.
    for (qsizetype i = lines.size() - 1; i >= 1; --i) {
        if (isAttribute(lines.at(i), name))
            lines.removeAt(i);
    }
}

// Takes the complete line, "a=" included. It lands before the first candidate or end marker, else
// at the end.
void SdpMedia::addAttribute(const QString &line)
{
    qsizetype at = lines.size();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1String("a=candidate:")) ||
            lines.at(i) == QLatin1String("a=end-of-candidates")) {
            at = i;
            break;
        }
    }
    lines.insert(at, line);
}

std::optional<TransceiverDirection> SdpMedia::direction() const
{
    return directionIn(lines);
}

// Leaves exactly one direction line: the first is overwritten in place, later ones are removed,
// and one is added if there was none.
void SdpMedia::setDirection(TransceiverDirection direction)
{
    const QString wanted = QStringLiteral("a=") + toWire(direction);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1String("a=")) &&
            kDirections.contains(lines.at(i).mid(2))) {
            lines[i] = wanted;
            for (qsizetype j = lines.size() - 1; j > i; --j) {
                if (lines.at(j).startsWith(QLatin1String("a=")) &&
                    kDirections.contains(lines.at(j).mid(2)))
                    lines.removeAt(j);
            }
            return;
        }
    }
    addAttribute(wanted);
}

// Lines before the first "m=" belong to the session, later ones to the section opened last. Bare
// LF is accepted, while blank lines and surrounding spaces are dropped.
SdpDocument SdpDocument::parse(const QString &text)
{
    SdpDocument doc;
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    const QStringList lines = text.split(lineBreak, Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("m="))) {
            doc.media.append(SdpMedia{{line}});
        } else if (doc.media.isEmpty()) {
            doc.session.append(line);
        } else {
            doc.media.last().lines.append(line);
        }
    }
    return doc;
}

QString SdpDocument::toString() const
{
    QString out;
    for (const QString &line : session)
        out += line + QLatin1String("\r\n");
    for (const SdpMedia &m : media) {
        for (const QString &line : m.lines)
            out += line + QLatin1String("\r\n");
    }
    return out;
}

std::optional<TransceiverDirection> SdpDocument::sessionDirection() const
{
    return directionIn(session);
}

// An index out of range is not an error; it gets the session's direction or the default.
TransceiverDirection SdpDocument::effectiveDirection(int index) const
{
    if (index >= 0 && index < media.size()) {
        if (auto own = media.at(index).direction())
            return *own;
    }
    return sessionDirection().value_or(TransceiverDirection::sendrecv);
}

// A mapping counts only if the m-line lists its payload type. With 101 at 8000 before 110 at 48000
// and a preferred rate of 48000, the result is 110; without a matching rate the first mapping is
// returned.
std::optional<TelephoneEvent> telephoneEventOf(const SdpMedia &media, int preferredRate)
{
    static const QRegularExpression rtpmap(
        QStringLiteral("^a=rtpmap:(\\d+) telephone-event/(\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    std::optional<TelephoneEvent> found;
    const QStringList formats = media.formats();
    for (const QString &line : media.lines) {
        const auto match = rtpmap.match(line);
        if (!match.hasMatch() || !formats.contains(match.captured(1)))
            continue;
        TelephoneEvent event{match.captured(1).toInt(), match.captured(2).toInt()};
        if (event.clockRate == preferredRate)
            return event;
        if (!found)
            found = event;
    }
    return found;
}

TelephoneEvent addTelephoneEvent(SdpMedia &media, int clockRate, int wantedPayloadType)
{
    QStringList formats = media.formats();
    int pt = wantedPayloadType;
    if (formats.contains(QString::number(pt))) {
        // Searches the dynamic range for a free number: with formats "111 101" and 101 wanted, the
        // event gets 96.
        for (pt = 96; pt <= 127 && formats.contains(QString::number(pt)); ++pt) {
        }
    }
    formats.append(QString::number(pt));
    media.setFormats(formats);
    // rtpmap/fmtp go after the codec lines webrtcbin wrote, else before the candidates.
    qsizetype at = media.lines.size();
    for (qsizetype i = 1; i < media.lines.size(); ++i) {
        if (media.lines.at(i).startsWith(QLatin1String("a=candidate:")) ||
            media.lines.at(i) == QLatin1String("a=end-of-candidates")) {
            at = i;
            break;
        }
    }
    // Searching from the end finds the last codec line, and the slot behind it overrides the one
    // before the candidates found above.
    for (qsizetype i = media.lines.size() - 1; i >= 1; --i) {
        const QString &line = media.lines.at(i);
        if (line.startsWith(QLatin1String("a=rtpmap:")) ||
            line.startsWith(QLatin1String("a=fmtp:")) ||
            line.startsWith(QLatin1String("a=rtcp-fb:"))) {
            at = i + 1;
            break;
        }
    }
    media.lines.insert(at, QStringLiteral("a=rtpmap:%1 telephone-event/%2").arg(pt).arg(clockRate));
    // Goes one place further so the fmtp line directly follows its rtpmap. Events 0 to 15 are the
    // digits, star, hash and A to D.
    media.lines.insert(at + 1, QStringLiteral("a=fmtp:%1 0-15").arg(pt));
    return TelephoneEvent{pt, clockRate};
}

void removeFormat(SdpMedia &media, const QString &payloadType)
{
    QStringList formats = media.formats();
    formats.removeAll(payloadType);
    media.setFormats(formats);
    for (const QString &prefix :
         {QStringLiteral("a=rtpmap:"), QStringLiteral("a=fmtp:"), QStringLiteral("a=rtcp-fb:")}) {
        const QString exact = prefix + payloadType;
        for (qsizetype i = media.lines.size() - 1; i >= 1; --i) {
            const QString &line = media.lines.at(i);
            // The payload type must end the line or be followed by a space, otherwise removing
            // "10" would also delete the lines of "101".
            if (line.startsWith(exact) &&
                (line.size() == exact.size() || line.at(exact.size()) == QLatin1Char(' ')))
                media.lines.removeAt(i);
        }
    }
}

NormalizedRemote normalizeRemoteSdp(const QString &sdp, const QStringList &localMids,
                                    const QString &localSetupRole)
{
    SdpDocument doc = SdpDocument::parse(sdp);
    NormalizedRemote result;

    // Chosen before the loop below gives rejected sections a non-zero port. It stays -1 if all are
    // rejected, and then their ports stay 0.
    int live = -1;
    for (int i = 0; i < doc.media.size(); ++i) {
        if (doc.media.at(i).port() != 0) {
            live = i;
            break;
        }
    }
    static const QStringList transportAttributes{
        QStringLiteral("ice-ufrag"), QStringLiteral("ice-pwd"), QStringLiteral("fingerprint"),
        QStringLiteral("setup")};

    for (int i = 0; i < doc.media.size(); ++i) {
        SdpMedia &m = doc.media[i];
        RemoteMedia info;
        info.kind = m.kind();
        info.port = m.port();
        // Must be read before setDirection overwrites this section's own line further down.
        info.direction = doc.effectiveDirection(i);
        info.telephoneEvent = telephoneEventOf(m, 48000);
        for (const QString &format : m.formats()) {
            // The trailing space keeps format "10" from matching the mapping of "101".
            const QString prefix = QStringLiteral("a=rtpmap:") + format + QLatin1Char(' ');
            for (const QString &line : m.lines) {
                if (line.startsWith(prefix)) {
                    // Keeps name and rate but not the channel count: "opus/48000/2" becomes
                    // "opus/48000".
                    info.codecs.append(
                        {format.toInt(),
                         line.mid(prefix.size()).section(QLatin1Char('/'), 0, 1).toLower()});
                    break;
                }
            }
            // Static payload types may come without rtpmap.
            if (format == QLatin1String("0") &&
                (info.codecs.isEmpty() || info.codecs.last().first != 0))
                info.codecs.append({0, QStringLiteral("pcmu/8000")});
            // When the rtpmap was found just above, the last entry is already this format, so it
            // is not listed twice.
            if (format == QLatin1String("8") &&
                (info.codecs.isEmpty() || info.codecs.last().first != 8))
                info.codecs.append({8, QStringLiteral("pcma/8000")});
        }

        QString mid = m.attribute(QStringLiteral("mid"));
        if (mid.isEmpty()) {
            // An empty local name counts as missing: with one local mid, a second section without
            // a mid is named "1".
            mid = i < localMids.size() && !localMids.at(i).isEmpty() ? localMids.at(i)
                                                                     : QString::number(i);
            m.removeAttributes(QStringLiteral("mid"));
            m.addAttribute(QStringLiteral("a=mid:") + mid);
        }
        info.mid = mid;

        if (info.port == 0 && live >= 0) {
            const SdpMedia &source = doc.media.at(live);
            // Port 9 is the customary placeholder where ICE finds the real address; non-zero means
            // the section is no longer rejected.
            m.setPort(9);
            for (const QString &name : transportAttributes) {
                bool inSession = false;
                for (const QString &line : doc.session)
                    inSession = inSession || isAttribute(line, name);
                // Copies a value only where neither the section nor the session supplies one, so
                // the peer's own values win.
                if (!m.hasAttribute(name) && !inSession && source.hasAttribute(name))
                    m.addAttribute(QStringLiteral("a=%1:%2").arg(name, source.attribute(name)));
            }
            if (!m.hasAttribute(QStringLiteral("rtcp-mux")) &&
                source.hasAttribute(QStringLiteral("rtcp-mux")))
                m.addAttribute(QStringLiteral("a=rtcp-mux"));
        }
        // Runs after the copying above, so an "actpass" taken from the live section is settled
        // too. Writing "active" for the peer leaves this side passive.
        if (localSetupRole == QLatin1String("passive") &&
            m.attribute(QStringLiteral("setup")) == QLatin1String("actpass")) {
            m.removeAttributes(QStringLiteral("setup"));
            m.addAttribute(QStringLiteral("a=setup:active"));
        }
        m.setDirection(TransceiverDirection::sendrecv);
        result.media.append(info);
    }
    // Waits until the loop is done, because sections without a direction of their own still read
    // the session's through effectiveDirection.
    for (qsizetype i = doc.session.size() - 1; i >= 0; --i) {
        const QString &line = doc.session.at(i);
        if (line.startsWith(QLatin1String("a=")) && kDirections.contains(line.mid(2)))
            doc.session.removeAt(i);
    }
    result.sdp = doc.toString();
    return result;
}

std::optional<QString> answerFromCrossingOffer(const QString &pendingOffer,
                                               const QString &crossingOffer)
{
    const SdpDocument pending = SdpDocument::parse(pendingOffer);
    SdpDocument answer = SdpDocument::parse(crossingOffer);
    if (answer.media.size() != pending.media.size())
        return std::nullopt;
    // Each side names its new m-lines itself: the answer takes this side's names.
    answer.session.removeIf(
        [](const QString &line) { return line.startsWith(QLatin1String("a=group:")); });
    // Group lines refer to sections by mid, so they have to come from the same offer as the mids
    // written below.
    for (const QString &line : pending.session) {
        if (line.startsWith(QLatin1String("a=group:")))
            answer.session.append(line);
    }
    for (int i = 0; i < answer.media.size(); ++i) {
        const SdpMedia &ours = pending.media.at(i);
        SdpMedia &theirs = answer.media[i];
        const QString mid = ours.attribute(QStringLiteral("mid"));
        // Giving up midway is harmless to the caller, since the changes so far are in a local
        // copy.
        if (mid.isEmpty() || theirs.kind() != ours.kind())
            return std::nullopt;
        theirs.removeAttributes(QStringLiteral("mid"));
        theirs.addAttribute(QStringLiteral("a=mid:") + mid);
        // An offer of "actpass" comes from the side that is passive already; the other side's
        // offer names its own role, which an answer keeps.
        const QString ourSetup = ours.attribute(QStringLiteral("setup"));
        const QString theirSetup = theirs.attribute(QStringLiteral("setup"));
        // Starts as the opposite of this side's role, with "active" when this side offered
        // "actpass". Only in that last case does a definite role in the other offer replace it.
        QString role = ourSetup == QLatin1String("active") ? QStringLiteral("passive")
                                                           : QStringLiteral("active");
        if (ourSetup == QLatin1String("actpass") &&
            (theirSetup == QLatin1String("active") || theirSetup == QLatin1String("passive")))
            role = theirSetup;
        theirs.removeAttributes(QStringLiteral("setup"));
        theirs.addAttribute(QStringLiteral("a=setup:") + role);
    }
    return answer.toString();
}

namespace {

struct Candidate
{
    QString address;
    int port = 0;
    int rank = 0;
};

// Considers component 1 only and returns nothing if no usable candidate is found.
std::optional<Candidate> defaultCandidate(const SdpMedia &media)
{
    std::optional<Candidate> best;
    for (const QString &line : media.lines) {
        if (!line.startsWith(QLatin1String("a=candidate:")))
            continue;
        const QStringList f = line.mid(12).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // foundation component transport priority address port "typ" type ...
        if (f.size() < 8 || f.at(1) != QLatin1String("1") || f.at(6) != QLatin1String("typ"))
            continue;
        Candidate c{f.at(4), f.at(5).toInt(), 0};
        if (c.port <= 0)
            continue;
        const QString type = f.at(7);
        // Types are 10 apart and UDP adds 5, so type outweighs transport: a TCP relay at 40 beats
        // a UDP server reflexive at 35.
        c.rank = type == QLatin1String("relay")   ? 40
                 : type == QLatin1String("srflx") ? 30
                 : type == QLatin1String("prflx") ? 20
                                                  : 10;
        if (f.at(2).compare(QLatin1String("udp"), Qt::CaseInsensitive) == 0)
            c.rank += 5;
        // The strict comparison keeps the earlier candidate when ranks are equal.
        if (!best || c.rank > best->rank)
            best = c;
    }
    return best;
}

QString connectionLine(const QString &address)
{
    // A colon occurs in IPv6 addresses but not in IPv4 ones, so it decides the address type.
    return address.contains(QLatin1Char(':')) ? QStringLiteral("c=IN IP6 ") + address
                                              : QStringLiteral("c=IN IP4 ") + address;
}

} // namespace

QString finalizeSdpForSip(const QString &sdp)
{
    SdpDocument doc = SdpDocument::parse(sdp);
    std::optional<Candidate> first;
    for (SdpMedia &m : doc.media) {
        // A rejected section keeps port 0 and is otherwise left alone too.
        if (m.port() == 0)
            continue;
        std::optional<Candidate> chosen = defaultCandidate(m);
        // A bundled m-line without candidates of its own shares the transport of the first one.
        if (!chosen)
            chosen = first;
        if (!first)
            first = chosen;
        // With neither own nor shared candidate, the port and connection lines stay as they came.
        if (chosen) {
            m.setPort(chosen->port);
            bool replaced = false;
            for (QString &line : m.lines) {
                if (line.startsWith(QLatin1String("c="))) {
                    line = connectionLine(chosen->address);
                    replaced = true;
                }
            }
            if (!replaced)
                m.lines.insert(1, connectionLine(chosen->address));
        }
        QString options = m.attribute(QStringLiteral("ice-options"));
        m.removeAttributes(QStringLiteral("ice-options"));
        // Other options survive: "trickle ice2" becomes "ice2", while "trickle" alone makes the
        // whole line disappear.
        QStringList kept = options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        kept.removeAll(QStringLiteral("trickle"));
        if (!kept.isEmpty())
            m.addAttribute(QStringLiteral("a=ice-options:") + kept.join(QLatin1Char(' ')));
        if (!m.hasAttribute(QStringLiteral("end-of-candidates")))
            m.lines.append(QStringLiteral("a=end-of-candidates"));
    }
    // Backwards, because an options line left empty is removed during the walk. The session
    // address follows the first live section that had a candidate.
    for (qsizetype i = doc.session.size() - 1; i >= 0; --i) {
        QString &line = doc.session[i];
        if (line.startsWith(QLatin1String("c=")) && first) {
            line = connectionLine(first->address);
        } else if (line.startsWith(QLatin1String("a=ice-options:"))) {
            QStringList kept = line.mid(14).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            kept.removeAll(QStringLiteral("trickle"));
            if (kept.isEmpty())
                doc.session.removeAt(i);
            else
                line = QStringLiteral("a=ice-options:") + kept.join(QLatin1Char(' '));
        }
    }
    return doc.toString();
}

} // namespace halvestra::webrtc
