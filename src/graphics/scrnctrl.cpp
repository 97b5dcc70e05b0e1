#include "graphics/scrnctrl.h"

#include "platform/platform.h"

namespace narvo {

TScreenControl::TScreenControl(TPlatform& Platform, TRandom& Random)
    : Platform_(Platform), Random_(Random) {}

void TScreenControl::InitWindows() {}

void TScreenControl::SetCanvas(const TScreenCanvas& Canvas, int Index) {
    if (Index == 0) Canvas_.emplace(Canvas);
}

void TScreenControl::Compose(int) {}

void TScreenControl::Refresh(int Index) {
    Paint(Index);
}

// Until windows exist, painting shows the main window's frame as it stands.
void TScreenControl::Paint(int Index) {
    if (Index == 0 && Canvas_) Canvas_->Window.Present();
}

bool TScreenControl::MessageStep(int, const std::string&) {
    return false;
}

bool TScreenControl::AnimateDynamicLayers(bool) {
    return false;
}

bool TScreenControl::UpdateTimerGauges(bool, int32_t) {
    return false;
}

bool TScreenControl::RemoveDynamicLayers(int, int32_t) {
    return false;
}

} // namespace narvo
