/*
 * Turns video signals into compact JSON text and back. Both directions use the same marker key and
 * the same toWire names, which keeps them in step. Decoding runs from a cheap text search through
 * parsing to checks of the single fields, and gives none at the first check that fails, except
 * that an unreadable decline reason is replaced by a default.
 */
#include "features/phone/video_signal.h"

#include "runtime/json/ordered_json.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <array>

namespace halvestra {

namespace {

const QString kMarker = QStringLiteral("halvestraVideo");

// byWire searches these lists, so an enumerator left out here could still be encoded but would not
// be recognised when decoding.
constexpr std::array kEvents{VideoSignalEvent::seen, VideoSignalEvent::accepted,
                             VideoSignalEvent::declined, VideoSignalEvent::ended,
                             VideoSignalEvent::camera};
constexpr std::array kReasons{VideoDeclineReason::user, VideoDeclineReason::outsideNetwork,
                              VideoDeclineReason::camera};

// The first value in declaration order whose wire text is the JSON string; a non-string never
// matches.
template<typename E, std::size_t N>
std::optional<E> byWire(const std::array<E, N> &values, const QJsonValue &json)
{
    if (!json.isString())
        return std::nullopt;
    const QString text = json.toString();
    // Comparing through toWire needs no second table: "outside" finds outsideNetwork, while the
    // text "outsideNetwork" finds nothing.
    for (const E value : values)
        if (toWire(value) == text)
            return value;
    return std::nullopt;
}

} // namespace

QString toWire(VideoSignalEvent event)
{
    switch (event) {
    case VideoSignalEvent::seen:
        return QStringLiteral("seen");
    case VideoSignalEvent::accepted:
        return QStringLiteral("accepted");
    case VideoSignalEvent::declined:
        return QStringLiteral("declined");
    case VideoSignalEvent::ended:
        return QStringLiteral("ended");
    case VideoSignalEvent::camera:
        return QStringLiteral("camera");
    }
    return QString();
}

QString toWire(VideoDeclineReason reason)
{
    switch (reason) {
    case VideoDeclineReason::user:
        return QStringLiteral("user");
    case VideoDeclineReason::outsideNetwork:
        return QStringLiteral("outside");
    case VideoDeclineReason::camera:
        return QStringLiteral("camera");
    }
    return QString();
}

QString VideoSignal::encode() const
{
    // Keeps the keys in insertion order, which QJsonObject would sort by name.
    OrderedJsonObject object;
    object.insert(kMarker, QJsonValue(1));
    object.insert(QStringLiteral("event"), toWire(event));
    // Written whenever set, whatever the event is; the caller must fill only the fields that
    // belong to the event.
    if (reason)
        object.insert(QStringLiteral("reason"), toWire(*reason));
    if (on)
        object.insert(QStringLiteral("on"), QJsonValue(*on));
    return QString::fromUtf8(object.toJson());
}

std::optional<VideoSignal> VideoSignal::decode(const std::optional<QString> &text)
{
    // Most MESSAGE bodies are not video signals: those are not even parsed.
    if (!text || !text->contains(kMarker))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(kMarker);
    // JSON numbers are read as doubles, so 1 and 1.0 both pass, while "1", true and 2 are refused.
    if (!version.isDouble() || version.toDouble() != 1.0)
        return std::nullopt;
    const std::optional<VideoSignalEvent> event = byWire(kEvents, object.value("event"));
    if (!event)
        return std::nullopt;
    VideoSignal signal;
    signal.event = *event;
    if (*event == VideoSignalEvent::camera) {
        const QJsonValue on = object.value(QStringLiteral("on"));
        // A camera signal means nothing without its boolean, so the whole signal is dropped
        // instead of assuming a value.
        if (!on.isBool())
            return std::nullopt;
        signal.on = on.toBool();
    }
    // A missing or unknown reason becomes user, so the refusal itself still gets through: a
    // declined event with reason "busy" decodes as declined by user.
    if (*event == VideoSignalEvent::declined)
        signal.reason = byWire(kReasons, object.value(QStringLiteral("reason")))
                            .value_or(VideoDeclineReason::user);
    return signal;
}

QString VideoSignal::toString() const
{
    return QStringLiteral("VideoSignal(") + encode() + QLatin1Char(')');
}

size_t qHash(const VideoSignal &signal, size_t seed) noexcept
{
    // An absent field hashes as -1, which stays apart from the enumerators, counted from 0, and
    // from false (0) and true (1).
    const int reason = signal.reason ? int(*signal.reason) : -1;
    const int on = signal.on ? int(*signal.on) : -1;
    return qHashMulti(seed, int(signal.event), reason, on);
}

} // namespace halvestra
