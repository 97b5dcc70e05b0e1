// The screen control: what command handlers and the main loop talk to when they change
// what is on screen. It will own the six windows with their layer screens, find layers
// by name, load pictures and texts into them and reveal messages step by step.
//
// FIXME: a stand-in with the operations the main window calls. Nothing is drawn but the
// main window's empty frame; no layer, message or dynamic item exists yet.
#pragma once

#include "graphics/las_effect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace narvo {

class TNarvoAccessControl;
class TPlatform;
class TRandom;

class TScreenControl {
public:
    TScreenControl(TPlatform& Platform, TRandom& Random);
    TScreenControl(const TScreenControl&) = delete;
    TScreenControl& operator=(const TScreenControl&) = delete;

    // Set by the main window after construction; not owned.
    TNarvoAccessControl* AccessControl = nullptr;

    void InitWindows();
    // The window's screen paints onto that canvas; indexes outside 0 to 5 are ignored.
    void SetCanvas(const TScreenCanvas& Canvas, int Index);
    void Compose(int Index);
    void Refresh(int Index);
    void Paint(int Index);
    // One pass of the message effect; false once the message is finished.
    bool MessageStep(int Index, const std::string& LayerName);
    bool AnimateDynamicLayers(bool DoRefresh);
    bool UpdateTimerGauges(bool DoRefresh, int32_t Seconds);
    bool RemoveDynamicLayers(int Index, int32_t AttrID);

private:
    TPlatform& Platform_;
    [[maybe_unused]] TRandom& Random_;
    std::optional<TScreenCanvas> Canvas_;
};

} // namespace narvo
