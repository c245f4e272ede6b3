/*
 * Makes the reference-counting calls behind GstRef, so that its header needs only forward
 * declarations. GstObjects share the void pointer functions, while mini objects and arrays are
 * told apart by overloads. GstRef tests for null before calling, so these functions expect a valid
 * pointer.
 */
#include "platform/webrtc/gst_ref.h"

#include <gst/gst.h>

namespace halvestra::webrtc::gst_ref_calls {

void refObject(void *object)
{
    gst_object_ref(object);
}

void unrefObject(void *object)
{
    gst_object_unref(object);
}

// A new element's single floating reference becomes a full one here; the count stays at 1.
void sinkFloating(void *object)
{
    // Sinking a reference that is not floating would add one.
    if (g_object_is_floating(object))
        gst_object_ref_sink(object);
}

void refSink(void *object)
{
    gst_object_ref_sink(object);
}

void ref(GstCaps *caps)
{
    gst_caps_ref(caps);
}

void unref(GstCaps *caps)
{
    gst_caps_unref(caps);
}

void ref(GstMessage *message)
{
    gst_message_ref(message);
}

void unref(GstMessage *message)
{
    gst_message_unref(message);
}

void ref(GstPromise *promise)
{
    gst_promise_ref(promise);
}

void unref(GstPromise *promise)
{
    gst_promise_unref(promise);
}

void ref(GstBuffer *buffer)
{
    gst_buffer_ref(buffer);
}

void unref(GstBuffer *buffer)
{
    gst_buffer_unref(buffer);
}

void ref(GstSample *sample)
{
    gst_sample_ref(sample);
}

void unref(GstSample *sample)
{
    gst_sample_unref(sample);
}

void ref(GArray *array)
{
    g_array_ref(array);
}

void unref(GArray *array)
{
    g_array_unref(array);
}

void refPlain(GObject *object)
{
    g_object_ref(object);
}

void unrefPlain(GObject *object)
{
    g_object_unref(object);
}

} // namespace halvestra::webrtc::gst_ref_calls
