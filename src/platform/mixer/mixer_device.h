// SDL's audio subsystem (never its video) and the SDL_mixer library opened together,
// for the window's media engine and for the duration probe of replays. SDL_mixer is one
// mixer per process, so only one device object may exist at a time.
#pragma once

#include "system/result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace narvo {

// Every file is decoded to this rate and channel count, in the window and in the probe,
// so that both count the same frames.
constexpr int MixerFrequency = 44100;
constexpr int MixerChannels = 2;
// Buffer length of the mix, in frames: 11.6 ms at 44.1 kHz, short enough that a sound
// starts well within 30 ms of its command. Some decoders (MIDI) end a file at a buffer's
// end, so the probe decodes with the same length.
constexpr int MixerBufferFrames = 512;

class TMixerDevice {
public:
    enum class TSampleFormat : uint8_t { Float, Int16 };

    // Opens the audio subsystem with `Driver` (empty: SDL's own choice, which the
    // environment variable SDL_AUDIODRIVER overrides) and the mixer on its default
    // device at `MixerFrequency`, stereo, in `Format`, with buffers of `BufferFrames`.
    // The device converts to whatever the hardware wants; the mix itself stays in the
    // format asked for.
    static TResultOr<std::unique_ptr<TMixerDevice>> Open(const std::string& Driver,
                                                         TSampleFormat Format, int BufferFrames);
    ~TMixerDevice();
    TMixerDevice(const TMixerDevice&) = delete;
    TMixerDevice& operator=(const TMixerDevice&) = delete;

    // The SDL audio driver in use ("pulseaudio", "alsa", "dummy", "disk", ...).
    const std::string& DriverName() const { return Driver_; }

private:
    TMixerDevice() = default;
    std::string Driver_;
};

// The General MIDI soundfont SDL_mixer plays MIDI with: the user's own choice (the
// environment variable SDL_SOUNDFONTS) when there is one, else the system's default GM
// soundfont; empty when none is installed.
std::string ChosenSoundFont();

} // namespace narvo
