// The headless backend's media and display: a media service without a device whose
// players play on the virtual clock for as long as each file really lasts, and a display
// with a fixed list of modes that accepts a change unless told to refuse.
#pragma once

#include "platform/display.h"
#include "platform/media.h"

#include <optional>
#include <vector>

namespace narvo {

// One call a player received, or the end of a file, for traces of replays.
enum class TMediaEventKind : uint8_t { Open, Run, Stop, Position, Volume, End };

struct TMediaRecord {
    uint64_t Time = 0; // virtual ms since the start of the run
    TMediaChannel Channel = TMediaChannel::Music;
    TMediaEventKind Kind = TMediaEventKind::Open;
    std::string Name;   // Open: the file's name without its folder (UTF-8)
    bool Ok = true;     // Open: whether the file opened
    double Seconds = 0; // Position: where to
    int32_t Volume = 0; // Volume: hundredths of a decibel, as given
};

// "music open theme.ogg ok", "sound volume -5000", "music rewind", "sound end", ...: the
// record without its time.
std::string MediaRecordText(const TMediaRecord& Record);

class THeadlessMediaPlayer;

// Players that keep their state on the virtual clock. A file plays for the duration the
// probe gives (the window's engine decoding it); without a probe no file can be played,
// as on a machine without decoders. Ends are delivered by the loop at the virtual time
// they happen (`NextEnd`, `DeliverEnds`), so that traces list them in order.
class THeadlessMedia final : public IMedia {
public:
    // `Now` reads the virtual clock in ms since the start of the run.
    THeadlessMedia(std::function<uint64_t()> Now, TMediaDurationProbe Probe);
    ~THeadlessMedia() override;
    THeadlessMedia(const THeadlessMedia&) = delete;
    THeadlessMedia& operator=(const THeadlessMedia&) = delete;

    std::unique_ptr<IMediaPlayer> CreatePlayer(TMediaChannel Channel) override;
    bool HasDevice() const override { return false; }

    // Called with every call a player receives and every end, as it happens.
    void SetListener(std::function<void(const TMediaRecord&)> Listener);
    // The earliest virtual time at which a running file reaches its end.
    std::optional<uint64_t> NextEnd() const;
    // Ends every running file whose end has come.
    void DeliverEnds();

private:
    friend class THeadlessMediaPlayer;
    void Report(TMediaRecord Record);

    std::function<uint64_t()> Now_;
    TMediaDurationProbe Probe_;
    std::function<void(const TMediaRecord&)> Listener_;
    std::vector<THeadlessMediaPlayer*> Players_; // not owned: they leave when destroyed
};

class THeadlessDisplay final : public IDisplay {
public:
    // `Modes` lists what the display offers; the first is the user's own mode.
    THeadlessDisplay(std::vector<TDisplayMode> Modes, bool RefuseChanges);

    TResultOr<TDisplayMode> CurrentMode() override;
    TResult TestMode(int Width, int Height) override;
    TResult ChangeMode(int Width, int Height) override;
    TResult RestoreMode() override;

    // How often the mode was changed, and asked back to the user's own.
    int Changes() const { return Changes_; }
    int Restores() const { return Restores_; }

private:
    const TDisplayMode* Find(int Width, int Height) const;

    std::vector<TDisplayMode> Modes_;
    bool RefuseChanges_;
    TDisplayMode Current_;
    int Changes_ = 0;
    int Restores_ = 0;
};

} // namespace narvo
