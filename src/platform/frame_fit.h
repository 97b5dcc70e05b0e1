// Where the player's frame shows inside a window of another size, and back: the frame is
// scaled with its aspect kept and centred, bars fill the rest, and a point of the window
// maps to the frame's pixel under it. The real window draws and takes the mouse through
// these, so that what the reader clicks is what the reader sees; they are plain
// arithmetic, free of any window system, so that tests can check them exactly.
#pragma once

namespace narvo {

struct TFrameFit {
    // The frame's rectangle inside the window, in the window's units.
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    // Scaled by a whole number (1, 2, 3, ...) in both directions: drawn with nearest
    // pixels, so that it stays sharp; any other factor is smoothed.
    bool WholeFactor = false;
};

// The largest rectangle of the frame's aspect that fits the window, centred. Empty when
// either size is not positive (a minimised window).
TFrameFit FitFrame(int WindowW, int WindowH, int FrameW, int FrameH);

struct TFramePoint {
    int X = 0;
    int Y = 0;
    // False for a point in a bar (or in an empty fit): X and Y then lie outside the
    // frame, on the side where the point is.
    bool Inside = false;
};

// The frame pixel under the window point (X, Y) of a window fitted by `Fit`.
TFramePoint WindowToFrame(const TFrameFit& Fit, int FrameW, int FrameH, int X, int Y);

// The whole factor by which a first window of ClientW x ClientH is enlarged on a display
// of `Dpi` dots per inch (0: unknown) whose usable area is UsableW x UsableH: the
// display's density over 96 DPI rounded down from a quarter above (1.5 stays 1, 1.75
// becomes 2), then lowered until the window fits the usable area; at least 1.
int InitialWindowScale(float Dpi, int ClientW, int ClientH, int UsableW, int UsableH);

} // namespace narvo
