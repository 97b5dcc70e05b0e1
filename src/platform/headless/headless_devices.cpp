/*
 * Gives the headless backend's players a position on an injected virtual clock, and a display that
 * keeps a list of modes and counts changes. Each player adds itself to its media service's list on
 * construction and leaves it on destruction. Through that list the service finds the next end
 * (`NextEnd`), delivers ends in time order (`DeliverEnds`), and lets a music player stop other
 * playing music. Every call a player gets, and every end, becomes a `TMediaRecord` stamped with
 * the clock's time and goes to the service's listener. The display answers from its mode list,
 * whose first entry is the mode that restoring returns to.
 */
#include "platform/headless/headless_devices.h"

#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace narvo {

// A position of exactly 0 prints as "rewind". Any other position prints with three decimals, so
// 12.5 seconds gives "music position 12.500".
std::string MediaRecordText(const TMediaRecord& Record) {
    std::string Text = MediaChannelName(Record.Channel);
    switch (Record.Kind) {
    case TMediaEventKind::Open:
        return Text + " open " + Record.Name + (Record.Ok ? " ok" : " fail");
    case TMediaEventKind::Run: return Text + " run";
    case TMediaEventKind::Stop: return Text + " stop";
    case TMediaEventKind::Position: {
        if (Record.Seconds == 0) return Text + " rewind";
        char Seconds[32];
        std::snprintf(Seconds, sizeof Seconds, "%.3f", Record.Seconds);
        return Text + " position " + Seconds;
    }
    case TMediaEventKind::Volume: return Text + " volume " + std::to_string(Record.Volume);
    case TMediaEventKind::End: return Text + " end";
    }
    return Text;
}

// A player on the virtual clock. While it plays, `Origin_` is the virtual time at which
// its position was 0, so it ends at `Origin_ + Duration_`; otherwise `Position_` holds
// where it stands.
class THeadlessMediaPlayer final : public IMediaPlayer {
public:
    THeadlessMediaPlayer(THeadlessMedia& Media, TMediaChannel Channel)
        : Media_(Media), Channel_(Channel) {
        // Registration is what makes this player visible to `NextEnd`, `DeliverEnds` and the music
        // exclusion in `Run`. The destructor's removal is what lets the service's empty-list check
        // pass.
        Media_.Players_.push_back(this);
    }
    ~THeadlessMediaPlayer() override { std::erase(Media_.Players_, this); }

    TResult Open(const std::string& Path) override {
        // Closing first means a failed open leaves the player closed. The Open record is reported
        // whether the load succeeded or not.
        Close();
        TResult Opened = Load(Path);
        TMediaRecord Record = Make(TMediaEventKind::Open);
        Record.Name = ExtractFileName(Path);
        Record.Ok = Opened.Ok();
        Media_.Report(std::move(Record));
        return Opened;
    }

    void Close() override {
        Open_ = false;
        State_ = TState::Stopped;
        Position_ = 0;
    }

    bool IsOpen() const override { return Open_; }

    void Run() override {
        if (!Open_) return;
        Media_.Report(Make(TMediaEventKind::Run));
        // Polling first turns a file whose end has already come into Ended. Then it is restarted
        // below instead of being left as playing.
        Poll();
        if (State_ == TState::Playing) return;
        // One music track sounds at a time, as in the window's mixer.
        if (Channel_ == TMediaChannel::Music)
            for (THeadlessMediaPlayer* Other : Media_.Players_)
                if (Other != this && Other->Channel_ == TMediaChannel::Music &&
                    Other->State_ == TState::Playing)
                    Other->Halt();
        State_ = TState::Playing;
        // The origin is chosen so that Now minus Origin is the position. For example, position
        // 2000 at time 5000 gives origin 3000, and the file ends at 3000 + Duration.
        Origin_ = Media_.Now_() - Position_;
        Poll(); // a file run at its end ends at once
    }

    void Stop() override {
        if (!Open_) return;
        Media_.Report(Make(TMediaEventKind::Stop));
        // Polling before halting reports an end that already came ahead of the stop. Halt then
        // rewinds to 0.
        Poll();
        Halt();
    }

    void SetPosition(double Seconds) override {
        if (!Open_) return;
        TMediaRecord Record = Make(TMediaEventKind::Position);
        Record.Seconds = Seconds;
        Media_.Report(std::move(Record));
        Poll();
        // The position is clamped to the file's length and rounded to whole ms. With a 1000 ms
        // file, 3 s becomes 1000 and 0.2505 s becomes 251. A player that is not playing, Ended
        // included, becomes Stopped, so a finished file can be moved and run again.
        double Ms = std::clamp(Seconds * 1000.0, 0.0, double(Duration_));
        Position_ = uint64_t(std::llround(Ms));
        if (State_ == TState::Playing)
            Origin_ = Media_.Now_() - Position_;
        else
            State_ = TState::Stopped;
    }

    bool IsComplete() override {
        if (!Open_) return false;
        Poll();
        return State_ == TState::Ended;
    }

    TResult SetVolume(int32_t Hundredths) override {
        TMediaRecord Record = Make(TMediaEventKind::Volume);
        Record.Volume = Hundredths;
        Media_.Report(std::move(Record));
        // The record goes out before the range check, so a refused volume still shows in traces.
        // No state changes either way.
        if (Hundredths < MediaVolumeSilent || Hundredths > MediaVolumeFull)
            return TResult::Failure(TErrorCode::Refused, "volume out of range");
        return TResult::Success();
    }

    bool Playing() const { return State_ == TState::Playing; }
    uint64_t EndTime() const { return Origin_ + Duration_; }

    // Ends the file when its end has come, reporting the end at the time it happened.
    void Poll() {
        // The End record carries the end time itself, not the time of the poll. A late poll
        // therefore still reports when the file really ended.
        if (State_ != TState::Playing || Media_.Now_() < EndTime()) return;
        State_ = TState::Ended;
        Position_ = Duration_;
        TMediaRecord Record = Make(TMediaEventKind::End);
        Record.Time = EndTime();
        Media_.Report(std::move(Record));
    }

private:
    enum class TState : uint8_t { Stopped, Playing, Ended };

    // `Open_` becomes true only when the file exists and the probe gives a duration. The probe's
    // own error is passed back unchanged.
    TResult Load(const std::string& Path) {
        if (!FileExists(Path))
            return TResult::Failure(TErrorCode::NotFound, "no such file: " + Path);
        if (!Media_.Probe_)
            return TResult::Failure(TErrorCode::Unsupported, "no decoder for " + Path);
        TResultOr<uint32_t> Duration = Media_.Probe_(Path);
        if (!Duration) return Duration.Error();
        Duration_ = *Duration;
        Open_ = true;
        return TResult::Success();
    }

    // Stops and rewinds without reporting. The music exclusion uses this, so a player stopped that
    // way leaves no Stop record.
    void Halt() {
        State_ = TState::Stopped;
        Position_ = 0;
    }

    TMediaRecord Make(TMediaEventKind Kind) const {
        TMediaRecord Record;
        Record.Time = Media_.Now_();
        Record.Channel = Channel_;
        Record.Kind = Kind;
        return Record;
    }

    THeadlessMedia& Media_;
    TMediaChannel Channel_;
    bool Open_ = false;
    TState State_ = TState::Stopped;
    uint64_t Duration_ = 0; // ms
    uint64_t Position_ = 0; // ms, while not playing
    uint64_t Origin_ = 0;   // virtual ms, while playing
};

THeadlessMedia::THeadlessMedia(std::function<uint64_t()> Now, TMediaDurationProbe Probe)
    : Now_(std::move(Now)), Probe_(std::move(Probe)) {}

// Players belong to their callers; one that outlives the media service must not reach it.
THeadlessMedia::~THeadlessMedia() {
    NARVO_CHECK(Players_.empty());
}

std::unique_ptr<IMediaPlayer> THeadlessMedia::CreatePlayer(TMediaChannel Channel) {
    return std::make_unique<THeadlessMediaPlayer>(*this, Channel);
}

void THeadlessMedia::SetListener(std::function<void(const TMediaRecord&)> Listener) {
    Listener_ = std::move(Listener);
}

// Returns the smallest end time among playing players, or nothing when none is playing.
std::optional<uint64_t> THeadlessMedia::NextEnd() const {
    std::optional<uint64_t> Next;
    for (const THeadlessMediaPlayer* Player : Players_)
        if (Player->Playing() && (!Next || Player->EndTime() < *Next)) Next = Player->EndTime();
    return Next;
}

// Each Poll makes the chosen player Ended, which drops it from the playing set, so the loop ends.
// When two ends are equal, the strict comparison keeps the one that comes first in `Players_`.
void THeadlessMedia::DeliverEnds() {
    // Earliest first, so that two ends in one step are reported in the order they came.
    for (;;) {
        THeadlessMediaPlayer* First = nullptr;
        for (THeadlessMediaPlayer* Player : Players_)
            if (Player->Playing() && Player->EndTime() <= Now_() &&
                (!First || Player->EndTime() < First->EndTime()))
                First = Player;
        if (!First) return;
        First->Poll();
    }
}

void THeadlessMedia::Report(TMediaRecord Record) {
    if (Listener_) Listener_(Record);
}

THeadlessDisplay::THeadlessDisplay(std::vector<TDisplayMode> Modes, bool RefuseChanges)
    : Modes_(std::move(Modes)), RefuseChanges_(RefuseChanges) {
    // A default mode is added when the list is empty, so `front()` is always valid for the current
    // mode and for `RestoreMode`.
    if (Modes_.empty()) Modes_.push_back({640, 480, 32, 60});
    Current_ = Modes_.front();
}

// Matches on width and height only. Depth and frequency are ignored, and the first match wins.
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
    // A refused or unknown size fails here before anything changes, so `Changes_` counts only
    // accepted changes.
    if (TResult Tested = TestMode(Width, Height); !Tested) return Tested;
    // Only the size changes; depth and frequency stay the user's.
    Current_.Width = Width;
    Current_.Height = Height;
    ++Changes_;
    return TResult::Success();
}

TResult THeadlessDisplay::RestoreMode() {
    // Counted and accepted every time, even when the mode is already the user's own or the display
    // refuses changes.
    ++Restores_;
    Current_ = Modes_.front();
    return TResult::Success();
}

} // namespace narvo
