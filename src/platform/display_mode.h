// The two ways the player covers the screen, and the pair of helpers that enter and leave
// full screen by one of them. On the desktop (the default) the main window covers the
// screen and its frame is scaled, the display's own mode untouched, so that nothing that
// happens to the player can leave the desktop at another resolution. Switching the
// display's mode itself to the work's size is there for readers who ask for it; the
// platform gives the mode back however the program ends.
#pragma once

#include "platform/platform.h"

namespace narvo {

enum class TFullScreenMethod { Desktop, DisplayMode };

// Full screen for a frame of Width x Height by `Method`. With `DisplayMode` the current
// mode is read, the size tested and then switched to, keeping depth and frequency. False,
// with nothing changed, when the desktop or the display cannot do it.
bool ChangeDisplayMode(TPlatform& Platform, TFullScreenMethod Method, int Width, int Height);
// Back to the window, and the display to its own mode; true when the platform agreed.
bool RestoreDisplayMode(TPlatform& Platform, TFullScreenMethod Method);

} // namespace narvo
