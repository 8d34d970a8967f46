#pragma once

#include <QMargins>

class QWindow;

namespace ziqiao {

// The frame that the window manager will put around `window` once it is
// mapped, asked for before it is (_NET_REQUEST_FRAME_EXTENTS), so that a
// window can be placed by its frame from the start: in the screen's own
// pixels, as the window manager counts. Null margins where the
// window system is not X11, where no window manager offers the request, or
// when it does not answer in time.
QMargins RequestFrameExtents(QWindow& window);

}  // namespace ziqiao
