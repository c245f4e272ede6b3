#include "platform/webrtc/webrtcbin_promise.h"

namespace halvestra::webrtc {

namespace {

struct PromiseContext
{
    std::shared_ptr<LoopAnchor> anchor;
    std::function<void(const GstStructure *)> onReply; // runs on the Qt thread
};

} // namespace

GstRef<GstPromise> replyOnLoop(const std::shared_ptr<LoopAnchor> &anchor,
                               std::function<void(const GstStructure *)> onReply)
{
    auto *context = new PromiseContext{anchor, std::move(onReply)};
    return GstRef<GstPromise>::adopt(gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            auto *ctx = static_cast<PromiseContext *>(data);
            const GstStructure *reply = gst_promise_get_reply(promise);
            // The reply lives only as long as the promise: copy it before crossing threads. The
            // copy is owned by the posted work, which is dropped unrun once the owner is gone.
            std::shared_ptr<GstStructure> copy(reply ? gst_structure_copy(reply) : nullptr,
                                               [](GstStructure *s) {
                                                   if (s)
                                                       gst_structure_free(s);
                                               });
            auto handler = ctx->onReply;
            ctx->anchor->post([handler, copy] { handler(copy.get()); });
        },
        context, [](gpointer data) { delete static_cast<PromiseContext *>(data); }));
}

QString replyError(const GstStructure *reply)
{
    if (!reply)
        return QStringLiteral("no reply from the media engine");
    if (gst_structure_has_field(reply, "error")) {
        GError *error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("error");
        g_clear_error(&error);
        return text;
    }
    return {};
}

} // namespace halvestra::webrtc
