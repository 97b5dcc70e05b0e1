/*
 * Places a layer's graphic onto a destination surface at the layer's position.
 */
#include "graphics/las_lay.h"

#include <algorithm>

namespace narvo {

TPixelRect TLasLayer::DrawRect(int DestWidth, int DestHeight) const {
    TPixelRect R{PosLeft, PosTop, Width, Height};
    // A width of 0 or less spans the rest of the destination: DestWidth 640 at PosLeft 100 gives
    // 540, at PosLeft -50 gives 640.
    if (R.W <= 0)
        R.W = int(std::clamp<int64_t>(int64_t(DestWidth) - std::max(PosLeft, 0), 0, DestWidth));
    if (R.H <= 0)
        R.H = int(std::clamp<int64_t>(int64_t(DestHeight) - std::max(PosTop, 0), 0, DestHeight));
    return R;
}

void TLasLayer::DrawOn(TLasGraphic& Dest) const {
    TPixelRect R = DrawRect(Dest.Width(), Dest.Height());
    Graphic.DrawTo(Dest, R.X, R.Y, R.W, R.H, ViewLeft, ViewTop);
}

} // namespace narvo
