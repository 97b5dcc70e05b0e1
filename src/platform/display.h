// The display itself: its current mode, and a real change of its resolution for the
// full screen of works that ask for it, always restorable. Full screen on the desktop
// (the picture scaled over the screen, the mode untouched) belongs to the window.
#pragma once

#include "system/result.h"

namespace narvo {

struct TDisplayMode {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int RefreshRate = 0; // Hz; 0 when unknown

    friend bool operator==(const TDisplayMode&, const TDisplayMode&) = default;
};

class IDisplay {
public:
    virtual ~IDisplay() = default;
    // The mode the primary display shows now.
    virtual TResultOr<TDisplayMode> CurrentMode() = 0;
    // Whether the display offers Width x Height at its current depth; nothing changes.
    virtual TResult TestMode(int Width, int Height) = 0;
    // Switches the display to Width x Height, keeping depth and frequency, for as long
    // as the program shows full screen; never stored as the user's setting.
    virtual TResult ChangeMode(int Width, int Height) = 0;
    // Back to the user's own mode. Harmless when nothing was changed.
    virtual TResult RestoreMode() = 0;
};

} // namespace narvo
