/*
 * Parses SDP text once and copies selected fields into nested variant maps, leaving out keys whose
 * value the text does not give.
 */
#include "platform/webrtc/sdp_session_reader.h"

#include "platform/webrtc/sdp_rewriter.h"

#include <QVariantList>

namespace halvestra::webrtc {

QVariantMap readSdpForSessions(const std::string &sdp)
{
    const SdpDocument document = SdpDocument::parse(QString::fromStdString(sdp));
    QVariantMap out;
    if (const auto direction = document.sessionDirection())
        out.insert(QStringLiteral("direction"), toWire(*direction));
    QVariantList media;
    for (const SdpMedia &section : document.media) {
        QVariantMap entry;
        entry.insert(QStringLiteral("type"), section.kind());
        entry.insert(QStringLiteral("port"), section.port());
        // SdpMedia has no accessor for the protocol, so the third field is taken here; a short
        // line gives an empty string.
        const QStringList mline = section.lines.value(0).split(QLatin1Char(' '));
        entry.insert(QStringLiteral("protocol"), mline.value(2));
        // Only the section's own direction; the session's is not merged in.
        if (const auto direction = section.direction())
            entry.insert(QStringLiteral("direction"), toWire(*direction));
        // Tests presence, so a mid without a value is still entered, as an empty string.
        if (section.hasAttribute(QStringLiteral("mid")))
            entry.insert(QStringLiteral("mid"), section.attribute(QStringLiteral("mid")));
        media.append(entry);
    }
    if (!media.isEmpty())
        out.insert(QStringLiteral("media"), media);
    return out;
}

} // namespace halvestra::webrtc
