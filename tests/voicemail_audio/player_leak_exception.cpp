// The one leak forgiven in this area only, where Qt Multimedia's GStreamer player runs for
// voicemail and voice notes (no other area starts it): the player reads the tag message an audio
// sink posts for each TAG event (gst_message_parse_tag hands it a reference) and never releases
// that tag list. The sink copies the list on GStreamer's streaming thread while the event is
// pushed downstream; Debian's GStreamer names no frame of that copy but gst_pad_push_event, which
// every pipeline passes through, so the exception is built into this binary and not into the
// shared suppressions, where it would also hide a leak of our own made while an event travels
// down our pipelines (the voice-note recorder's own tests run in another area for that reason).
// LeakSanitizer asks for these with the suppression file; other builds never call it.
extern "C" const char *__lsan_default_suppressions();

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:gst_pad_push_event\n";
}
