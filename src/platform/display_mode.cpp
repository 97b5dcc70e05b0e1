/*
 * Enters and leaves full screen by one of two methods: Desktop only toggles the window's
 * full-screen state, while DisplayMode reads the current mode, tests the size and then switches,
 * stopping at the first failure.
 */
#include "platform/display_mode.h"

namespace narvo {

bool ChangeDisplayMode(TPlatform& Platform, TFullScreenMethod Method, int Width, int Height) {
    if (Method == TFullScreenMethod::Desktop) return Platform.Window().SetFullScreen(true).Ok();
    IDisplay& Display = Platform.Display();
    return Display.CurrentMode().Ok() && Display.TestMode(Width, Height).Ok() &&
           Display.ChangeMode(Width, Height).Ok();
}

bool RestoreDisplayMode(TPlatform& Platform, TFullScreenMethod Method) {
    if (Method == TFullScreenMethod::Desktop) return Platform.Window().SetFullScreen(false).Ok();
    return Platform.Display().RestoreMode().Ok();
}

} // namespace narvo
