#pragma once

#include "platform/webrtc/gst_ref.h"

typedef struct _GstObject GstObject;

// The GstElement instances of this process that are alive, counted from the record GStreamer's
// leaks tracer keeps of the elements made and destroyed. Only that record (type names and
// addresses) is read: the tracer's list of live objects hands the objects out without a
// reference of its own, so freeing it would release one reference of every element some owner
// still holds.
class LiveGstElements
{
public:
    // Counts from here on. Uses the leaks tracer that GST_TRACERS started, or adds one.
    LiveGstElements();
    ~LiveGstElements();
    LiveGstElements(const LiveGstElements &) = delete;
    LiveGstElements &operator=(const LiveGstElements &) = delete;

    // Elements made since counting started and not destroyed yet; -1 without a leaks tracer.
    int count();

private:
    halvestra::webrtc::GstRef<GstObject> m_tracer;
    int m_live = 0;
};
