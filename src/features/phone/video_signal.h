#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace halvestra {

// What a video signal says; declared in wire order. The wire text is the value's name.
enum class VideoSignalEvent { seen, accepted, declined, ended, camera };
// Why the asked side refuses; outsideNetwork travels as "outside".
enum class VideoDeclineReason { user, outsideNetwork, camera };

QString toWire(VideoSignalEvent event);
QString toWire(VideoDeclineReason reason);

// The people-level talk about video inside a call, carried as the body of an in-dialog SIP
// MESSAGE: the request was seen, accepted, declined (always with a reason), video ended, or the
// sender's camera went off or on.
struct VideoSignal
{
    VideoSignalEvent event = VideoSignalEvent::seen;
    std::optional<VideoDeclineReason> reason; // only for declined
    std::optional<bool> on;                   // only for camera

    bool operator==(const VideoSignal &) const = default;

    // {"halvestraVideo":1,"event":...,["reason":...],["on":...]}, compact, keys in that order.
    QString encode() const;
    // None for every body that is not a well-formed signal; never throws for malformed text.
    static std::optional<VideoSignal> decode(const std::optional<QString> &text);
    // "VideoSignal(" + the encoded JSON + ")", for diagnostics.
    QString toString() const;
};

size_t qHash(const VideoSignal &signal, size_t seed = 0) noexcept;

} // namespace halvestra
