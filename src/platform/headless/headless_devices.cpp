#include "platform/headless/headless_devices.h"

#include "platform/files.h"

namespace narvo {

namespace {

// A player that opens files that exist and checks what it is told. It decodes nothing
// yet, so it cannot know a file's length: a running file never reaches its end.
class THeadlessMediaPlayer final : public IMediaPlayer {
public:
    TResult Open(const std::string& Path) override {
        Close();
        if (!FileExists(Path))
            return TResult::Failure(TErrorCode::NotFound, "no such file: " + Path);
        Open_ = true;
        return TResult::Success();
    }
    void Close() override { Open_ = false; }
    bool IsOpen() const override { return Open_; }
    void Run() override {}
    void Stop() override {}
    void SetPosition(double) override {}
    bool IsComplete() override { return false; }
    TResult SetVolume(int32_t Hundredths) override {
        if (Hundredths < MediaVolumeSilent || Hundredths > MediaVolumeFull)
            return TResult::Failure(TErrorCode::Refused, "volume out of range");
        return TResult::Success();
    }

private:
    bool Open_ = false;
};

} // namespace

std::unique_ptr<IMediaPlayer> THeadlessMedia::CreatePlayer() {
    return std::make_unique<THeadlessMediaPlayer>();
}

THeadlessDisplay::THeadlessDisplay(std::vector<TDisplayMode> Modes, bool RefuseChanges)
    : Modes_(std::move(Modes)), RefuseChanges_(RefuseChanges) {
    if (Modes_.empty()) Modes_.push_back({640, 480, 32, 60});
    Current_ = Modes_.front();
}

const TDisplayMode* THeadlessDisplay::Find(int Width, int Height) const {
    for (const TDisplayMode& Mode : Modes_)
        if (Mode.Width == Width && Mode.Height == Height) return &Mode;
    return nullptr;
}

TResultOr<TDisplayMode> THeadlessDisplay::CurrentMode() {
    return Current_;
}

TResult THeadlessDisplay::TestMode(int Width, int Height) {
    if (RefuseChanges_)
        return TResult::Failure(TErrorCode::Refused, "the display refuses mode changes");
    if (!Find(Width, Height))
        return TResult::Failure(TErrorCode::Unsupported, "the display has no mode " +
                                                             std::to_string(Width) + "x" +
                                                             std::to_string(Height));
    return TResult::Success();
}

TResult THeadlessDisplay::ChangeMode(int Width, int Height) {
    if (TResult Tested = TestMode(Width, Height); !Tested) return Tested;
    // Only the size changes; depth and frequency stay the user's.
    Current_.Width = Width;
    Current_.Height = Height;
    return TResult::Success();
}

TResult THeadlessDisplay::RestoreMode() {
    Current_ = Modes_.front();
    return TResult::Success();
}

} // namespace narvo
