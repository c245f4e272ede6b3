/*
 * Starts GStreamer once per process, whichever thread asks first, and looks up missing element
 * factories.
 */
#include "platform/webrtc/gst_support.h"

#include "platform/webrtc/gst_ref.h"

#include <gst/gst.h>

namespace halvestra::webrtc {

void ensureGstInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

QStringList missingElements(const QStringList &names)
{
    ensureGstInitialized();
    QStringList missing;
    for (const QString &name : names) {
        // The lookup returns an owned reference, which the temporary gives back after the test.
        if (!GstRef<GstElementFactory>::adopt(gst_element_factory_find(name.toUtf8().constData())))
            missing.append(name);
    }
    return missing;
}

} // namespace halvestra::webrtc
