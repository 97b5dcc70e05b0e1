// The window player's media engine on SDL2_mixer. Music streams through SDL_mixer's
// music decoders (WAV, Ogg Vorbis, MP3, FLAC, Opus, tracker modules, MIDI through
// FluidSynth with a General MIDI soundfont); a sound is decoded whole when it is opened,
// so that it starts at the next buffer. Both channels play at once. The engine mixes in
// 32-bit float and applies each channel's volume as a real gain after SDL_mixer has
// rendered the music, so no volume is rounded to the mixer's 128 steps.
//
// Without an audio device the engine says so once on stderr and mixes the same way on
// SDL's dummy driver, which consumes buffers in real time: files last as long as with
// sound, so loops and waits behave the same, silently.
#pragma once

#include "platform/media.h"
#include "platform/mixer/mixer_device.h"

#include <functional>
#include <memory>

namespace narvo {

class TMixerMedia final : public IMedia {
public:
    TMixerMedia();
    ~TMixerMedia() override;
    TMixerMedia(const TMixerMedia&) = delete;
    TMixerMedia& operator=(const TMixerMedia&) = delete;

    std::unique_ptr<IMediaPlayer> CreatePlayer(TMediaChannel Channel) override;
    bool HasDevice() const override { return HasDevice_; }

    // The SDL audio driver mixing now (empty when none could be opened at all).
    const std::string& DriverName() const;
    // Called on the audio thread with every mixed buffer as it goes to the device
    // (interleaved stereo, `Frames` frames): for measurements of level and latency.
    void SetOutputObserver(std::function<void(const float* Samples, int Frames)> Observer);

    struct TState;

private:
    std::unique_ptr<TMixerDevice> Device_;
    std::unique_ptr<TState> State_;
    bool HasDevice_ = false;
};

} // namespace narvo
