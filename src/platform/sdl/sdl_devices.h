// The real backend's display: it reads and switches the primary display's mode through
// the main window. (Music and sound are the media engine's, platform/mixer/.)
#pragma once

#include "platform/display.h"

#include <SDL.h>

#include <string>

namespace narvo {

class TSdlDisplay final : public IDisplay {
public:
    // `Window` is the main window, which covers the display while its mode is changed.
    explicit TSdlDisplay(SDL_Window* Window) : Window_(Window) {}
    ~TSdlDisplay() override;

    TResultOr<TDisplayMode> CurrentMode() override;
    TResult TestMode(int Width, int Height) override;
    TResult ChangeMode(int Width, int Height) override;
    TResult RestoreMode() override;

private:
    // The display's own mode of that size at the current depth, preferring the current
    // frequency.
    TResultOr<SDL_DisplayMode> FindMode(int Width, int Height) const;

    SDL_Window* Window_;
    bool Changed_ = false;
    // The window's size and place before it covered the display.
    SDL_Rect Windowed_{0, 0, 0, 0};
};

} // namespace narvo
