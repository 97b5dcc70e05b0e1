/*
 * Switches the primary display (index 0) to one of its listed modes by putting the main window in
 * exclusive full screen, and switches back. ChangeMode records the windowed size and place on the
 * first switch, stores the window in ModeHolder and arms the restore guard; RestoreMode disarms
 * the guard before undoing the switch. The destructor calls RestoreMode, so an object going away
 * switches back.
 */
#include "platform/sdl/sdl_devices.h"

#include "platform/restore_guard.h"

#include <optional>

namespace narvo {

namespace {

// The window whose full screen holds the display in another mode, for the restore that
// runs however the program ends.
SDL_Window* ModeHolder = nullptr;

// Runs from the restore guard, possibly inside a signal handler; clearing ModeHolder first makes a
// second call do nothing.
void RestoreOnExit() {
    if (SDL_Window* Window = ModeHolder) {
        ModeHolder = nullptr;
        SDL_SetWindowFullscreen(Window, 0);
    }
}

TDisplayMode ModeFromSdl(const SDL_DisplayMode& Mode) {
    return TDisplayMode{Mode.w, Mode.h, int(SDL_BITSPERPIXEL(Mode.format)), Mode.refresh_rate};
}

} // namespace

TSdlDisplay::~TSdlDisplay() {
    (void)RestoreMode();
}

TResultOr<TDisplayMode> TSdlDisplay::CurrentMode() {
    SDL_DisplayMode Mode;
    if (SDL_GetCurrentDisplayMode(0, &Mode) != 0)
        return TResult::Failure(TErrorCode::Unavailable, SDL_GetError());
    return ModeFromSdl(Mode);
}

TResultOr<SDL_DisplayMode> TSdlDisplay::FindMode(int Width, int Height) const {
    SDL_DisplayMode Current;
    if (SDL_GetCurrentDisplayMode(0, &Current) != 0)
        return TResult::Failure(TErrorCode::Unavailable, SDL_GetError());
    std::optional<SDL_DisplayMode> Found;
    int Count = SDL_GetNumDisplayModes(0);
    for (int I = 0; I < Count; ++I) {
        SDL_DisplayMode Mode;
        if (SDL_GetDisplayMode(0, I, &Mode) != 0) continue;
        if (Mode.w != Width || Mode.h != Height) continue;
        if (SDL_BITSPERPIXEL(Mode.format) != SDL_BITSPERPIXEL(Current.format)) continue;
        // The first mode of the size is kept unless one at the current refresh rate follows:
        // 1024x768 listed at 75 Hz then 60 Hz, with the desktop at 60 Hz, gives the 60 Hz mode.
        if (!Found || Mode.refresh_rate == Current.refresh_rate) Found = Mode;
    }
    if (!Found)
        return TResult::Failure(TErrorCode::Unsupported, "the display has no mode " +
                                                             std::to_string(Width) + "x" +
                                                             std::to_string(Height));
    return *Found;
}

TResult TSdlDisplay::TestMode(int Width, int Height) {
    return FindMode(Width, Height).Error();
}

TResult TSdlDisplay::ChangeMode(int Width, int Height) {
    TResultOr<SDL_DisplayMode> Mode = FindMode(Width, Height);
    if (!Mode) return Mode.Error();
    // Only the first switch records the window's rectangle, so switching again while changed still
    // restores the size from before full screen.
    if (!Changed_) {
        SDL_GetWindowPosition(Window_, &Windowed_.x, &Windowed_.y);
        SDL_GetWindowSize(Window_, &Windowed_.w, &Windowed_.h);
    }
    if (SDL_SetWindowDisplayMode(Window_, &*Mode) != 0 ||
        SDL_SetWindowFullscreen(Window_, SDL_WINDOW_FULLSCREEN) != 0)
        return TResult::Failure(TErrorCode::Refused, SDL_GetError());
    // State and the guard are set only after both SDL calls succeeded, giving the guard a window
    // to leave full screen with.
    Changed_ = true;
    ModeHolder = Window_;
    ArmRestoreGuard(RestoreOnExit);
    return TResult::Success();
}

TResult TSdlDisplay::RestoreMode() {
    if (!Changed_) return TResult::Success();
    // The flag is cleared and the guard disarmed before the SDL call, so a failed restore is not
    // tried again at exit.
    Changed_ = false;
    DisarmRestoreGuard();
    ModeHolder = nullptr;
    if (SDL_SetWindowFullscreen(Window_, 0) != 0)
        return TResult::Failure(TErrorCode::Failed, SDL_GetError());
    // As after the desktop's full screen, the window asks for its size and place again
    // where the desktop does not give them back.
    if (Windowed_.w > 0) {
        SDL_SetWindowSize(Window_, Windowed_.w, Windowed_.h);
        SDL_SetWindowPosition(Window_, Windowed_.x, Windowed_.y);
    }
    return TResult::Success();
}

} // namespace narvo
