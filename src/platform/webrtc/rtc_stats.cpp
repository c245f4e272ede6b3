/*
 * Asks webrtcbin for its statistics and turns the nested GstStructure it replies with into a flat
 * report of Qt values. The reply completes a Completion that the getStats coroutine awaits;
 * readStats builds the entries, with camelCase for the keys and fromGValue for the values. After
 * resuming, getStats corrects the inbound entries from remoteBySsrc and remoteTracks, which
 * playReceived fills as pads arrive.
 */
#include "platform/webrtc/peer_connection_private.h"
#include "platform/webrtc/webrtcbin_promise.h"

namespace halvestra::webrtc {

namespace {

// Drops each dash and raises the letter after it: "packets-lost" becomes "packetsLost". A name
// without dashes passes unchanged.
QString camelCase(const char *name)
{
    QString out;
    bool upper = false;
    for (const char *p = name; *p; ++p) {
        if (*p == '-') {
            upper = true;
            continue;
        }
        out += upper ? QChar::fromLatin1(*p).toUpper() : QChar::fromLatin1(*p);
        upper = false;
    }
    return out;
}

QVariant fromGValue(const GValue *value)
{
    const GType type = G_VALUE_TYPE(value);
    switch (G_TYPE_FUNDAMENTAL(type)) {
    case G_TYPE_UINT64:
        return QVariant::fromValue<quint64>(g_value_get_uint64(value));
    case G_TYPE_INT64:
        return QVariant::fromValue<qint64>(g_value_get_int64(value));
    // 32-bit integers widen to 64 bits, so readers of the report meet one signed and one unsigned
    // integer type.
    case G_TYPE_UINT:
        return QVariant::fromValue<quint64>(g_value_get_uint(value));
    case G_TYPE_INT:
        return QVariant::fromValue<qint64>(g_value_get_int(value));
    case G_TYPE_DOUBLE:
        return g_value_get_double(value);
    case G_TYPE_FLOAT:
        return double(g_value_get_float(value));
    case G_TYPE_BOOLEAN:
        return bool(g_value_get_boolean(value));
    case G_TYPE_STRING:
        return QString::fromUtf8(g_value_get_string(value));
    default:
        break;
    }
    // An enum is written as its nick.
    gchar *text = gst_value_serialize(value);
    // Serializing gives null for a value GStreamer cannot write as text; the entry then holds an
    // empty string.
    QString out = QString::fromUtf8(text ? text : "");
    g_free(text);
    return out;
}

// One entry per statistic of webrtcbin's "get-stats" reply, its fields in camel case.
RtcStatsReport readStats(const GstStructure *reply)
{
    RtcStatsReport report;
    if (!reply)
        return report;
    gst_structure_foreach(
        reply,
        [](GQuark field, const GValue *value, gpointer data) -> gboolean {
            // Fields that are not structures are no statistics and are skipped. Returning TRUE
            // keeps the iteration going; FALSE would end it and lose the remaining entries.
            if (!GST_VALUE_HOLDS_STRUCTURE(value))
                return TRUE;
            const GstStructure *stat = gst_value_get_structure(value);
            RtcStats entry;
            entry.id = QString::fromUtf8(g_quark_to_string(field));
            gst_structure_foreach(
                stat,
                [](GQuark name, const GValue *v, gpointer out) -> gboolean {
                    auto *e = static_cast<RtcStats *>(out);
                    e->values.insert(camelCase(g_quark_to_string(name)), fromGValue(v));
                    return TRUE;
                },
                &entry);
            // The type arrives as an enum among the other fields, so it can be read only after the
            // inner loop, as the nick getStats compares with, such as "inbound-rtp".
            entry.type = entry.values.value(QStringLiteral("type")).toString();
            static_cast<RtcStatsReport *>(data)->append(entry);
            return TRUE;
        },
        &report);
    return report;
}

} // namespace

QCoro::Task<RtcStatsReport> PeerConnection::getStats()
{
    assertOwnThread(this);
    if (m_closed)
        co_return RtcStatsReport{};
    Completion<RtcStatsReport> done;
    // Closing the connection completes the wait with an empty report, so the caller is not left
    // suspended.
    d->track(done, [done] { done.complete(RtcStatsReport{}); });
    {
        const GstRef<GstPromise> promise = replyOnLoop(
            d->anchor, [done](const GstStructure *reply) { done.complete(readStats(reply)); });
        // The null pad asks for the statistics of the whole connection.
        g_signal_emit_by_name(d->webrtc, "get-stats", nullptr, promise.get());
    }
    // The connection may be destroyed while the coroutine is suspended. The guard is checked
    // before d is touched again; without the connection the report goes back uncorrected.
    QPointer<PeerConnection> self(this);
    RtcStatsReport report = co_await done;
    if (!self)
        co_return report;
    // Once a second media section exists, webrtcbin labels every stream with the kind of one
    // of them; a received stream's kind is known here by its SSRC. webrtcbin does not count
    // decoded frames either; the receivers do.
    std::vector<RtcStats *> videoInbound;
    // videoInbound keeps pointers into the report, so nothing may be added to or removed from it
    // until the second loop ends.
    for (RtcStats &entry : report) {
        if (entry.type != QLatin1String("inbound-rtp"))
            continue;
        const quint32 ssrc = entry.values.value(QStringLiteral("ssrc")).toUInt();
        if (auto it = d->remoteBySsrc.find(ssrc); it != d->remoteBySsrc.end())
            entry.values.insert(QStringLiteral("kind"), toWire(it->second->kind()));
        else if (!entry.values.contains(QStringLiteral("kind")))
            entry.values.insert(QStringLiteral("kind"),
                                entry.values.value(QStringLiteral("mediaType")));
        if (entry.values.value(QStringLiteral("kind")).toString() == QLatin1String("video"))
            videoInbound.push_back(&entry);
    }
    // A second pass, because the fallback below needs the final number of video entries.
    for (RtcStats *entry : videoInbound) {
        const quint32 ssrc = entry->values.value(QStringLiteral("ssrc")).toUInt();
        auto it = d->remoteBySsrc.find(ssrc);
        quint64 frames = 0;
        if (it != d->remoteBySsrc.end()) {
            frames = it->second->framesDecoded();
        } else if (videoInbound.size() == 1) {
            // A lone video entry with an unknown SSRC takes the sum over the remote video tracks:
            // 120 and 30 frames give 150. With several entries the frames cannot be attributed, so
            // an unmatched one reports 0.
            for (const auto &t : d->remoteTracks) {
                if (t->kind() == MediaKind::video)
                    frames += t->framesDecoded();
            }
        }
        entry->values.insert(QStringLiteral("framesDecoded"), QVariant::fromValue(frames));
    }
    co_return report;
}

} // namespace halvestra::webrtc
