// The main window's two looks, a window and full screen, switched by "@System" and by
// the reader's Alt+Enter and F11, and the debug window's place beside the main window.
#include "app/rtm_main.h"

namespace narvo {

namespace {

TFullScreenMethod MethodOf(const TPlayerStart& Start) {
    return Start.DisplayModeSwitch ? TFullScreenMethod::DisplayMode : TFullScreenMethod::Desktop;
}

} // namespace

void TfrmMain::EnterFullScreen() {
    if (FullScreen) return;
    const TNarvoWindow* Main = ScreenControl ? ScreenControl->GetWindow(0) : nullptr;
    if (!Main) return;
    // The platform covers the screen its way: no border, above other windows, the frame
    // over the whole screen. Where it cannot, the window stays as it is and the work can
    // tell from "%_fullscreen%".
    if (!ChangeDisplayMode(Platform, MethodOf(Start_), Main->ImageWidth, Main->ImageHeight)) return;
    FullScreen = 1;
    AccessControl->Variables.Set_Value("%_fullscreen%", 1);
}

void TfrmMain::LeaveFullScreen() {
    if (!FullScreen) return;
    // The window comes back with its border, size and place; its client size never
    // stopped being the work's.
    (void)RestoreDisplayMode(Platform, MethodOf(Start_));
    FullScreen = 0;
    AccessControl->Variables.Set_Value("%_fullscreen%", 0);
}

void TfrmMain::ToggleFullScreen() {
    if (FullScreen)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void TfrmMain::System_FullScreen(int32_t) {
    EnterFullScreen();
}

void TfrmMain::System_WindowMode(int32_t) {
    LeaveFullScreen();
}

void TfrmMain::CreateDebugWindow() {
    DebugInfo = std::make_unique<TfrmDebugInfo>(Platform);
    DebugInfo->FAccessControl = AccessControl.get();
    DebugInfo->FScreenControl = ScreenControl.get();
    IWindow& Main = Platform.Window();
    int ImageWidth = AccessControl->NarvoFile.ReadInteger("Narvo", "ImageWidth", 640);
    DebugInfo->SetPosition(ImageWidth + Main.Left() + 32, Main.Top());
    DebugInfo->Show();
}

} // namespace narvo
