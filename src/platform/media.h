// Music and sound at the platform edge: a player per channel that opens one file, runs
// it, stops and rewinds it, tells whether it has played to its end, and takes its volume
// in hundredths of a decibel (0 full, -10000 silence), the scale works are written for.
// The window player mixes through the machine's audio device; the headless one plays on
// the virtual clock, so replays wait for sounds exactly as readers do.
#pragma once

#include "system/result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace narvo {

constexpr int32_t MediaVolumeSilent = -10000;
constexpr int32_t MediaVolumeFull = 0;

class IMediaPlayer {
public:
    virtual ~IMediaPlayer() = default;

    // Opens a file (UTF-8 path) for playing, closing what was open first. A file that
    // failed to open leaves the player closed: it never runs and never reaches an end.
    virtual TResult Open(const std::string& Path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Plays from the current position. Nothing without an open file.
    virtual void Run() = 0;
    // Stops and rewinds to the start. Nothing without an open file.
    virtual void Stop() = 0;
    // Moves the play position (seconds from the start). Nothing without an open file.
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
    // A new player for one channel; the channels play at the same time.
    virtual std::unique_ptr<IMediaPlayer> CreatePlayer() = 0;
    // False when there is no audio device: players then play silently, with the same
    // durations, so that waits and loops behave as they do with sound.
    virtual bool HasDevice() const = 0;
};

} // namespace narvo
