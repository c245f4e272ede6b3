#pragma once

// Internal to the engine: one owned GStreamer reference. Every reference the engine takes is
// held in one of these, so no path can leak it or give it back twice. Light enough for headers:
// the GStreamer calls are made out of line.

#include <utility>

typedef struct _GArray GArray;
typedef struct _GObject GObject;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstCaps GstCaps;
typedef struct _GstMessage GstMessage;
typedef struct _GstPromise GstPromise;
typedef struct _GstSample GstSample;

namespace halvestra::webrtc {

namespace gst_ref_calls {
void refObject(void *object);
void unrefObject(void *object);
// A floating reference (a new element's) becomes a full one; any other stays as it is.
void sinkFloating(void *object);
// gst_object_ref_sink: a floating reference becomes a full one, any other gains one.
void refSink(void *object);
void ref(GstCaps *caps);
void unref(GstCaps *caps);
void ref(GstMessage *message);
void unref(GstMessage *message);
void ref(GstPromise *promise);
void unref(GstPromise *promise);
void ref(GstBuffer *buffer);
void unref(GstBuffer *buffer);
void ref(GstSample *sample);
void unref(GstSample *sample);
void ref(GArray *array);
void unref(GArray *array);
void refPlain(GObject *object);
void unrefPlain(GObject *object);
} // namespace gst_ref_calls

// How a GStreamer value is referenced and given back: a GstObject unless said otherwise.
template<typename T>
struct GstRefTraits
{
    static void ref(T *p) { gst_ref_calls::refObject(p); }
    static void unref(T *p) { gst_ref_calls::unrefObject(p); }
    static void sink(T *p) { gst_ref_calls::sinkFloating(p); }
};
// Mini objects and arrays: never floating.
template<typename T>
struct GstMiniRefTraits
{
    static void ref(T *p) { gst_ref_calls::ref(p); }
    static void unref(T *p) { gst_ref_calls::unref(p); }
    static void sink(T *) {}
};
template<>
struct GstRefTraits<GstCaps> : GstMiniRefTraits<GstCaps>
{};
template<>
struct GstRefTraits<GstMessage> : GstMiniRefTraits<GstMessage>
{};
template<>
struct GstRefTraits<GstPromise> : GstMiniRefTraits<GstPromise>
{};
template<>
struct GstRefTraits<GstBuffer> : GstMiniRefTraits<GstBuffer>
{};
template<>
struct GstRefTraits<GstSample> : GstMiniRefTraits<GstSample>
{};
template<>
struct GstRefTraits<GArray> : GstMiniRefTraits<GArray>
{};
// A GObject of a library beside GStreamer (libnice's agent): taken as a full reference.
template<>
struct GstRefTraits<GObject>
{
    static void ref(GObject *p) { gst_ref_calls::refPlain(p); }
    static void unref(GObject *p) { gst_ref_calls::unrefPlain(p); }
    static void sink(GObject *) {}
};

template<typename T>
class GstRef
{
public:
    GstRef() = default;
    // Takes over a reference the caller was given (a "transfer full" return). A floating
    // reference, as a new element has, is sunk into this one.
    static GstRef adopt(T *p)
    {
        if (p)
            GstRefTraits<T>::sink(p);
        return GstRef(p);
    }
    // A reference of its own to an object that may still be floating: its floating reference
    // is taken over, or else one is added (gst_object_ref_sink).
    static GstRef sink(T *p)
    {
        if (p)
            gst_ref_calls::refSink(p);
        return GstRef(p);
    }
    // A reference of its own to something borrowed.
    static GstRef share(T *p)
    {
        if (p)
            GstRefTraits<T>::ref(p);
        return GstRef(p);
    }

    GstRef(const GstRef &other)
        : GstRef(share(other.m_p).release())
    {}
    GstRef(GstRef &&other) noexcept
        : m_p(other.release())
    {}
    GstRef &operator=(GstRef other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~GstRef() { reset(); }

    T *get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Hands the reference to whoever takes it over.
    [[nodiscard]] T *release() { return std::exchange(m_p, nullptr); }
    void reset()
    {
        if (T *p = std::exchange(m_p, nullptr))
            GstRefTraits<T>::unref(p);
    }
    // Where a "transfer full" out-parameter (a g_object_get of an object) writes: the reference
    // given there is kept.
    T **out()
    {
        reset();
        return &m_p;
    }

private:
    explicit GstRef(T *p)
        : m_p(p)
    {}
    T *m_p = nullptr;
};

} // namespace halvestra::webrtc
