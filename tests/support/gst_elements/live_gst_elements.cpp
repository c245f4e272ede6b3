/*
 * Counts the GStreamer elements alive since construction, using the "leaks" tracer's activity
 * signals. The constructor picks a tracer that is already active or creates one, then starts
 * tracking; each count() adds the changes since the previous checkpoint to a running total, and
 * the destructor stops tracking. Without a tracer, count() returns -1.
 */
#include "support/gst_elements/live_gst_elements.h"

#include <gst/gst.h>

using halvestra::webrtc::GstRef;

namespace {

GstRef<GstObject> activeLeaksTracer()
{
    GList *tracers = gst_tracing_get_active_tracers();
    GstRef<GstObject> found;
    for (GList *t = tracers; t; t = t->next) {
        // Each entry carries its own reference, which is adopted even for tracers that do not
        // match, so g_list_free has only the list nodes left to free.
        auto tracer = GstRef<GstObject>::adopt(GST_OBJECT(t->data));
        if (!found && g_strcmp0(G_OBJECT_TYPE_NAME(tracer.get()), "GstLeaksTracer") == 0)
            found = std::move(tracer);
    }
    g_list_free(tracers);
    return found;
}

GstRef<GstObject> newLeaksTracer()
{
    const auto feature = GstRef<GstPluginFeature>::adopt(
        gst_registry_find_feature(gst_registry_get(), "leaks", GST_TYPE_TRACER_FACTORY));
    // The factory's tracer type is available only once its plugin is loaded; a missing or
    // unloadable plugin ends in an empty reference.
    const auto loaded =
        feature ? GstRef<GstPluginFeature>::adopt(gst_plugin_feature_load(feature.get()))
                : GstRef<GstPluginFeature>();
    if (!loaded)
        return {};
    const GType type = gst_tracer_factory_get_tracer_type(GST_TRACER_FACTORY(loaded.get()));
    return GstRef<GstObject>::adopt(
        GST_OBJECT(g_object_new(type, "params", "filters=GstElement", nullptr)));
}

// The elements in one list of an activity checkpoint; a tracer started without filters also
// lists pads, buses and the like.
int elementsIn(const GstStructure *checkpoint, const char *field)
{
    const GValue *list = gst_structure_get_value(checkpoint, field);
    if (!list || !GST_VALUE_HOLDS_LIST(list))
        return 0;
    int elements = 0;
    for (guint i = 0; i < gst_value_list_get_size(list); ++i) {
        const GValue *entry = gst_value_list_get_value(list, i);
        if (!GST_VALUE_HOLDS_STRUCTURE(entry))
            continue;
        // g_type_from_name gives 0 for a type name that is not registered, and such an entry is
        // not counted.
        const GType type =
            g_type_from_name(gst_structure_get_string(gst_value_get_structure(entry), "type-name"));
        if (type && g_type_is_a(type, GST_TYPE_ELEMENT))
            ++elements;
    }
    return elements;
}

} // namespace

LiveGstElements::LiveGstElements()
{
    gst_init(nullptr, nullptr);
    m_tracer = activeLeaksTracer();
    if (!m_tracer)
        m_tracer = newLeaksTracer();
    if (m_tracer)
        g_signal_emit_by_name(m_tracer.get(), "activity-start-tracking");
}

LiveGstElements::~LiveGstElements()
{
    if (m_tracer)
        g_signal_emit_by_name(m_tracer.get(), "activity-stop-tracking");
}

int LiveGstElements::count()
{
    if (!m_tracer)
        return -1;
    GstStructure *checkpoint = nullptr;
    g_signal_emit_by_name(m_tracer.get(), "activity-get-checkpoint", &checkpoint);
    if (!checkpoint)
        return -1;
    // A checkpoint holds only what changed since the last one, hence the sum: 3 created and 1
    // removed give 2, and a later checkpoint with 2 removed brings it to 0.
    m_live += elementsIn(checkpoint, "objects-created-list") -
              elementsIn(checkpoint, "objects-removed-list");
    gst_structure_free(checkpoint);
    return m_live;
}
