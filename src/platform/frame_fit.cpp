#include "platform/frame_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace narvo {

TFrameFit FitFrame(int WindowW, int WindowH, int FrameW, int FrameH) {
    TFrameFit Fit;
    if (WindowW <= 0 || WindowH <= 0 || FrameW <= 0 || FrameH <= 0) return Fit;
    // Compare the two ratios in integers: the side that limits the scale fills the
    // window exactly, the other is rounded to the nearest unit.
    int64_t ByWidth = int64_t(WindowW) * FrameH, ByHeight = int64_t(WindowH) * FrameW;
    if (ByWidth <= ByHeight) {
        Fit.W = WindowW;
        Fit.H = int((int64_t(WindowW) * FrameH * 2 + FrameW) / (int64_t(FrameW) * 2));
    } else {
        Fit.H = WindowH;
        Fit.W = int((int64_t(WindowH) * FrameW * 2 + FrameH) / (int64_t(FrameH) * 2));
    }
    Fit.W = std::clamp(Fit.W, 1, WindowW);
    Fit.H = std::clamp(Fit.H, 1, WindowH);
    Fit.X = (WindowW - Fit.W) / 2;
    Fit.Y = (WindowH - Fit.H) / 2;
    Fit.WholeFactor = Fit.W % FrameW == 0 && Fit.H % FrameH == 0 &&
                      int64_t(Fit.W) * FrameH == int64_t(Fit.H) * FrameW;
    return Fit;
}

namespace {

// The frame coordinate under window coordinate `P` along one axis: rounded down, so
// that the first window unit left of the frame is -1, not 0.
int MapAxis(int P, int Origin, int Extent, int FrameExtent) {
    int64_t Offset = int64_t(P) - Origin;
    int64_t Scaled = Offset * FrameExtent;
    int64_t Q = Scaled / Extent;
    if (Scaled % Extent != 0 && Scaled < 0) --Q;
    return int(std::clamp<int64_t>(Q, INT32_MIN, INT32_MAX));
}

} // namespace

TFramePoint WindowToFrame(const TFrameFit& Fit, int FrameW, int FrameH, int X, int Y) {
    TFramePoint Point;
    if (Fit.W <= 0 || Fit.H <= 0 || FrameW <= 0 || FrameH <= 0) {
        Point.X = X;
        Point.Y = Y;
        return Point;
    }
    Point.X = MapAxis(X, Fit.X, Fit.W, FrameW);
    Point.Y = MapAxis(Y, Fit.Y, Fit.H, FrameH);
    Point.Inside = Point.X >= 0 && Point.X < FrameW && Point.Y >= 0 && Point.Y < FrameH;
    return Point;
}

int InitialWindowScale(float Dpi, int ClientW, int ClientH, int UsableW, int UsableH) {
    if (!(Dpi > 0) || ClientW <= 0 || ClientH <= 0) return 1;
    int Scale = int(std::floor(double(Dpi) / 96.0 + 0.25));
    Scale = std::clamp(Scale, 1, 8);
    while (Scale > 1 && (int64_t(ClientW) * Scale > UsableW || int64_t(ClientH) * Scale > UsableH))
        --Scale;
    return Scale;
}

} // namespace narvo
