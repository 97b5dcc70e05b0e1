// What the X window system adds to the SDL backend: whether a window manager runs. A
// request for full screen is a message to the window manager; on an X server without one
// (a kiosk session started straight from xinit, a test server) nobody acts on it, and the
// window covers the screen by itself instead.
#pragma once

#include <SDL.h>

namespace narvo {

// True only for a window on an X server where no window manager announces itself.
bool LacksWindowManager(SDL_Window* Window);

} // namespace narvo
