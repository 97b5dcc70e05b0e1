// The headless backend's media and display: a media service without a device whose
// players keep their state on the virtual clock, and a display with a fixed list of
// modes that accepts a change unless told to refuse.
#pragma once

#include "platform/display.h"
#include "platform/media.h"

#include <vector>

namespace narvo {

class THeadlessMedia final : public IMedia {
public:
    std::unique_ptr<IMediaPlayer> CreatePlayer() override;
    bool HasDevice() const override { return false; }
};

class THeadlessDisplay final : public IDisplay {
public:
    // `Modes` lists what the display offers; the first is the user's own mode.
    THeadlessDisplay(std::vector<TDisplayMode> Modes, bool RefuseChanges);

    TResultOr<TDisplayMode> CurrentMode() override;
    TResult TestMode(int Width, int Height) override;
    TResult ChangeMode(int Width, int Height) override;
    TResult RestoreMode() override;

private:
    const TDisplayMode* Find(int Width, int Height) const;

    std::vector<TDisplayMode> Modes_;
    bool RefuseChanges_;
    TDisplayMode Current_;
};

} // namespace narvo
