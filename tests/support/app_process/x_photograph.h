#pragma once

#include <QImage>
#include <QString>

// The pixels the X server shows where a top-level window lies (a window above it included, as in
// any screenshot), read over a connection of this process's own: the test process itself runs
// offscreen, and a helper process per photograph costs seconds on a busy machine. window is the
// id as xwininfo prints it ("0x…"). Null when the window is gone or unmapped, or the display is
// not 24-bit colour in 32-bit pixels.
QImage photographThroughX(const QString &window);
