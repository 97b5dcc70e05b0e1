// Music and sound at the platform edge: a player per channel that opens one file, runs
// it, stops and rewinds it, tells whether it has played to its end, and takes its volume
// in hundredths of a decibel (0 full, -10000 silence), the scale works are written for.
// The window player mixes through the machine's audio device; the headless one plays on
// the virtual clock, so replays wait for sounds exactly as readers do.
#pragma once

#include "system/result.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace narvo {

constexpr int32_t MediaVolumeSilent = -10000;
constexpr int32_t MediaVolumeFull = 0;

// The linear gain a volume stands for: 10^(Hundredths / 2000), so every 100 hundredths
// are one decibel, and exactly 0 at the bottom of the scale, which works use as "off".
// Works set quiet levels on purpose (-5000 is -50 dB, faint but audible), so the gain is
// applied as a real number, never rounded to a mixer's coarse steps.
inline double MediaVolumeGain(int32_t Hundredths) {
    if (Hundredths <= MediaVolumeSilent) return 0.0;
    if (Hundredths >= MediaVolumeFull) return 1.0;
    return std::pow(10.0, double(Hundredths) / 2000.0);
}

// The two channels a work plays on, at the same time: one music track, one sound.
enum class TMediaChannel : uint8_t { Music, Sound };

inline const char* MediaChannelName(TMediaChannel Channel) {
    return Channel == TMediaChannel::Music ? "music" : "sound";
}

class IMediaPlayer {
public:
    virtual ~IMediaPlayer() = default;

    // Opens a file (UTF-8 path, any length) for playing, closing what was open first. A
    // file that failed to open leaves the player closed: it never runs and never
    // reaches an end.
    virtual TResult Open(const std::string& Path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Plays from the current position; nothing while it plays. Nothing without an open
    // file.
    virtual void Run() = 0;
    // Stops and rewinds to the start. Nothing without an open file.
    virtual void Stop() = 0;
    // Moves the play position (seconds from the start; 0 rewinds). A file that had played
    // to its end counts as stopped there and plays again on the next `Run`; a playing
    // file goes on from the new position. Nothing without an open file.
    virtual void SetPosition(double Seconds) = 0;
    // True once the running file has played to its end; false while it plays, while it
    // is stopped, and without an open file.
    virtual bool IsComplete() = 0;
    // Hundredths of a decibel, from -10000 to 0; anything else is refused and changes
    // nothing.
    virtual TResult SetVolume(int32_t Hundredths) = 0;
};

class IMedia {
public:
    virtual ~IMedia() = default;
    // A new player for a channel. The music and the sound channel play at the same time;
    // a second music player that runs silences the first.
    virtual std::unique_ptr<IMediaPlayer> CreatePlayer(TMediaChannel Channel) = 0;
    // False when there is no audio device: players then play silently, with the same
    // durations, so that waits and loops behave as they do with sound.
    virtual bool HasDevice() const = 0;
};

// How long a file plays, in milliseconds, as the window's engine would play it; fails for
// a file the engine cannot play. The headless engine plays on the virtual clock with it.
using TMediaDurationProbe = std::function<TResultOr<uint32_t>(const std::string& Path)>;

} // namespace narvo
