// The real backend: SDL2 windows whose client areas show the player's frames (scaled
// with the aspect kept when a window is larger, as in full screen), mouse and keys in
// the player's key codes routed to the window they happened in, the application loop
// with its timers on the real millisecond clock, modal message boxes, the audio
// subsystem for the media players, and the display's modes.
#pragma once

#include "platform/platform.h"

namespace narvo {

// The platform, or why no window could be opened (no display, no video driver).
TResultOr<std::unique_ptr<TPlatform>> CreateSdlPlatform();

// Milliseconds of the machine's monotonic clock, as an unsigned 32-bit tick count.
uint32_t SystemTickCount();
TLocalTime SystemLocalTime();

} // namespace narvo
