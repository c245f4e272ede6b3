// A peer's session description through the media engine's readers: the summary the call
// sessions read, the rewrite that makes it acceptable to webrtcbin (and GStreamer's own reader
// of the result, as a remote description is handed over), and the answer made of it when it
// crosses an offer of ours. The rewrite promises a mid and exactly one "sendrecv" on every
// m-line and no session-level direction; the crossing answer keeps our mids and one DTLS role.
#include "platform/webrtc/sdp_rewriter.h"
#include "platform/webrtc/sdp_session_reader.h"

#include <gst/sdp/sdp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace halvestra::webrtc;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool isDirection(const QString &line)
{
    return line == QLatin1String("a=sendrecv") || line == QLatin1String("a=sendonly") ||
           line == QLatin1String("a=recvonly") || line == QLatin1String("a=inactive");
}

qsizetype countIf(const QStringList &lines, bool (*test)(const QString &))
{
    qsizetype count = 0;
    for (const QString &line : lines)
        count += test(line) ? 1 : 0;
    return count;
}

void readWithGstreamer(const QString &sdp)
{
    const QByteArray text = sdp.toUtf8();
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(text.constData()),
                                 guint(text.size()), message);
    gst_sdp_message_free(message);
}

void checkNormalized(const SdpDocument &offered, const NormalizedRemote &normalized)
{
    const SdpDocument out = SdpDocument::parse(normalized.sdp);
    require(out.media.size() == offered.media.size());
    require(normalized.media.size() == offered.media.size());
    require(countIf(out.session, &isDirection) == 0);
    for (qsizetype i = 0; i < out.media.size(); ++i) {
        const SdpMedia &m = out.media.at(i);
        require(!m.attribute(QStringLiteral("mid")).isEmpty());
        require(m.attribute(QStringLiteral("mid")) == normalized.media.at(i).mid);
        require(countIf(m.lines, &isDirection) == 1);
        require(m.hasAttribute(QStringLiteral("sendrecv")));
    }
}

// Our pending offer with an m-line of the same kind for each of theirs, mids "o0", "o1", ...
QString pendingOfferFor(const SdpDocument &theirs)
{
    QString offer = QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
                                   "a=group:BUNDLE o0\r\n");
    for (qsizetype i = 0; i < theirs.media.size(); ++i)
        offer += QStringLiteral("m=%1 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:o%2\r\na=setup:actpass\r\n")
                     .arg(theirs.media.at(i).kind(), QString::number(i));
    return offer;
}

void checkCrossingAnswer(const QString &crossing)
{
    const SdpDocument theirs = SdpDocument::parse(crossing);
    const std::optional<QString> answer =
        answerFromCrossingOffer(pendingOfferFor(theirs), crossing);
    if (!answer)
        return;
    const SdpDocument out = SdpDocument::parse(*answer);
    require(out.media.size() == theirs.media.size());
    for (qsizetype i = 0; i < out.media.size(); ++i) {
        const SdpMedia &m = out.media.at(i);
        require(m.attribute(QStringLiteral("mid")) == QStringLiteral("o%1").arg(i));
        const QString setup = m.attribute(QStringLiteral("setup"));
        require(setup == QLatin1String("active") || setup == QLatin1String("passive"));
    }
    readWithGstreamer(*answer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    readSdpForSessions(text);

    const QString sdp = QString::fromStdString(text);
    const SdpDocument offered = SdpDocument::parse(sdp);
    for (const SdpMedia &m : offered.media)
        telephoneEventOf(m, 48000);
    // As a first description, and as one that follows ours after this side became passive.
    for (const QString &role : {QString(), QStringLiteral("passive")}) {
        const NormalizedRemote normalized =
            normalizeRemoteSdp(sdp, {QStringLiteral("0"), QString()}, role);
        checkNormalized(offered, normalized);
        readWithGstreamer(normalized.sdp);
        if (role.isEmpty())
            checkCrossingAnswer(normalized.sdp);
    }
    return 0;
}
