/*
 * Walks the caller's map once and routes each recognised key to the matching field of the options,
 * converting the QVariant to the field's type on the way. Map-valued fields go through a merge so
 * that entries already present can survive, while scalar and list fields are overwritten. Keys
 * that match no branch fall through without effect.
 */
#include "talvenet/helper/call_options.h"

#include "talvenet/map_helper.h"
#include "talvenet/rtc_session/rtc_session.h"

#include <QStringList>

namespace talvenet {

namespace {

// Treats an unset target as an empty map. The target is set afterwards in each case, even when the
// source holds no map, because toMap() then yields an empty one.
void mergeMap(std::optional<QVariantMap> &target, const QVariant &source)
{
    QVariantMap merged = target.value_or(QVariantMap{});
    MapHelper::merge(merged, source.toMap());
    target = merged;
}

} // namespace

void mergeCallOptions(RTCSessionOptions &options, const QVariantMap &custom)
{
    // Each key writes a different field, so the map's iteration order has no influence on the
    // result.
    for (auto it = custom.begin(); it != custom.end(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        if (key == u"pcConfig") {
            mergeMap(options.pcConfig, value);
        } else if (key == u"mediaConstraints") {
            mergeMap(options.mediaConstraints, value);
        } else if (key == u"rtcOfferConstraints") {
            mergeMap(options.rtcOfferConstraints, value);
        } else if (key == u"rtcAnswerConstraints") {
            mergeMap(options.rtcAnswerConstraints, value);
        } else if (key == u"data") {
            mergeMap(options.data, value);
        } else if (key == u"rtcConstraints") {
            // This field is a plain map, not an optional, so it is merged in place without
            // mergeMap.
            MapHelper::merge(options.rtcConstraints, value.toMap());
        } else if (key == u"extraHeaders") {
            // Clearing first makes the caller's list replace the earlier headers; a value that
            // doesn't convert to a string list therefore leaves none.
            options.extraHeaders.clear();
            for (const QString &line : value.toStringList())
                options.extraHeaders.push_back(line.toStdString());
        } else if (key == u"sessionTimersExpires") {
            // Stored as the QVariant it came in, with no conversion or range check at this point.
            options.sessionTimersExpires = value;
        } else if (key == u"anonymous") {
            // For text, QVariant counts "", "0" and "false" as false and other strings as true.
            options.anonymous = value.toBool();
        } else if (key == u"to_display_name") {
            options.to_display_name = value.toString().toStdString();
        } else if (key == u"from_uri") {
            options.from_uri = value.toString().toStdString();
        } else if (key == u"from_display_name") {
            options.from_display_name = value.toString().toStdString();
        } else if (key == u"call_id") {
            options.call_id = value.toString().toStdString();
        }
    }
}

} // namespace talvenet
