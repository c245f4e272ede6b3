/*
 * Reads a window's pixels from the X server in one pass: parse the id, connect, check that the
 * window is viewable, find its rectangle on the root window, clip it to the screen and fetch it.
 * Each step needs the one before, and a failure at any of them returns a null image. Connection
 * and replies free themselves on every return.
 */
#include "support/app_process/x_photograph.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// xcb hands out replies allocated with malloc, so they go back through free, not delete.
template<typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template<typename Reply>
ReplyPtr<Reply> owned(Reply *reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

} // namespace

QImage photographThroughX(const QString &window)
{
    bool ok = false;
    // Base 16 accepts the "0x" prefix: "0x1e00007" becomes 31457287.
    const xcb_window_t id = window.toUInt(&ok, 16);
    if (!ok)
        return {};
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    xcb_connection_t *const c = connection.get();
    const xcb_screen_t *const screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    const auto attributes =
        owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return {};
    const auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return {};
    // A window manager may put the window inside a frame, which makes the geometry's own x and y
    // relative to that frame.
    const auto onRoot = owned(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, screen->root, 0, 0), nullptr));
    if (!onRoot)
        return {};
    // Only the part on the screen can be read.
    const int left = std::max<int>(onRoot->dst_x, 0);
    const int top = std::max<int>(onRoot->dst_y, 0);
    // A 300 pixel wide window at x = -20 gives left 0 and width 280.
    const int width =
        std::min<int>(onRoot->dst_x + geometry->width, screen->width_in_pixels) - left;
    const int height =
        std::min<int>(onRoot->dst_y + geometry->height, screen->height_in_pixels) - top;
    if (width <= 0 || height <= 0)
        return {};

    const auto image = owned(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(left),
                      static_cast<int16_t>(top), static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), ~0U),
        nullptr));
    if (!image || image->depth != 24 ||
        xcb_get_image_data_length(image.get()) != width * height * 4)
        return {};
    // 24-bit colour in 32-bit little-endian pixels is Qt's RGB32; the copy outlives the reply.
    return QImage(xcb_get_image_data(image.get()), width, height, width * 4, QImage::Format_RGB32)
        .copy();
}
