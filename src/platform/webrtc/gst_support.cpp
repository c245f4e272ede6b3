#include "platform/webrtc/gst_support.h"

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
        GstElementFactory *factory = gst_element_factory_find(name.toUtf8().constData());
        if (!factory)
            missing.append(name);
        else
            gst_object_unref(factory);
    }
    return missing;
}

} // namespace halvestra::webrtc
