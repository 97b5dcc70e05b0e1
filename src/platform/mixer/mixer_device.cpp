#include "platform/mixer/mixer_device.h"

#include "platform/quiet_stderr.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace narvo {

namespace {

std::atomic<bool> DeviceOpen{false};

// Where Debian's General MIDI soundfont packages put their files; "default-GM" is the
// alternative the system administrator chose among them.
constexpr const char* SoundFontCandidates[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

} // namespace

std::string ChosenSoundFont() {
    if (const char* User = std::getenv("SDL_SOUNDFONTS"); User && *User) return User;
    for (const char* Path : SoundFontCandidates)
        if (access(Path, R_OK) == 0) return Path;
    return "";
}

TResultOr<std::unique_ptr<TMixerDevice>>
TMixerDevice::Open(const std::string& Driver, TSampleFormat Format, int BufferFrames) {
    // SDL_mixer keeps one mixer per process: two owners would close it under each other.
    NARVO_CHECK(!DeviceOpen.exchange(true));
    TQuietStderr Quiet;
    if (!Driver.empty())
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, Driver.c_str(), SDL_HINT_OVERRIDE);
    int Initialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (!Driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (Initialised != 0) {
        DeviceOpen = false;
        return TResult::Failure(TErrorCode::Unavailable, SDL_GetError());
    }
    Mix_Init(MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_MID |
             MIX_INIT_OPUS);
    std::string SoundFont = ChosenSoundFont();
    if (!SoundFont.empty()) Mix_SetSoundFonts(SoundFont.c_str());
    Uint16 SdlFormat = Format == TSampleFormat::Float ? AUDIO_F32SYS : AUDIO_S16SYS;
    // Format and channels stay as asked (the mix is written for them); SDL converts to
    // the hardware's own. The rate stays too: SDL_mixer's decoders drop whole streams
    // when they must resample down by large factors.
    if (Mix_OpenAudioDevice(MixerFrequency, SdlFormat, MixerChannels, BufferFrames, nullptr, 0) !=
        0) {
        std::string Why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        DeviceOpen = false;
        return TResult::Failure(TErrorCode::Unavailable, Why);
    }
    std::unique_ptr<TMixerDevice> Device(new TMixerDevice);
    const char* Name = SDL_GetCurrentAudioDriver();
    Device->Driver_ = Name ? Name : "";
    return Device;
}

TMixerDevice::~TMixerDevice() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    DeviceOpen = false;
}

} // namespace narvo
