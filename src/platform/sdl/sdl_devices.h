// The real backend's media and display. The media service starts SDL's audio subsystem
// once; its players are not built yet and refuse every file. The display reads and
// switches the primary display's mode through the main window.
#pragma once

#include "platform/display.h"
#include "platform/media.h"

#include <SDL.h>

#include <string>

namespace narvo {

class TSdlMedia final : public IMedia {
public:
    TSdlMedia();
    ~TSdlMedia() override;
    std::unique_ptr<IMediaPlayer> CreatePlayer() override;
    bool HasDevice() const override { return AudioReady_; }
    // Why there is no audio, when there is none.
    const std::string& AudioError() const { return AudioError_; }

private:
    bool AudioReady_ = false;
    std::string AudioError_;
};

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
};

} // namespace narvo
