#include "platform/mixer/mixer_media.h"

#include "platform/files.h"
#include "platform/mixer/mix_kernel.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace narvo {

namespace {

class TMusicPlayer;

// A decoded sound as the audio thread mixes it. Guarded by `TState::Lock`.
struct TSoundVoice {
    const float* Samples = nullptr; // interleaved stereo at the mixer's rate
    size_t Frames = 0;
    size_t Position = 0;
    float Gain = 1.0f;
    bool Playing = false;
    bool Ended = false;
};

TResult OpenFailure(const std::string& Path) {
    if (!FileExists(Path)) return TResult::Failure(TErrorCode::NotFound, "no such file: " + Path);
    return TResult::Failure(TErrorCode::Unsupported, Path + ": " + Mix_GetError());
}

} // namespace

// What the main thread shares with the audio thread. SDL_mixer calls `PostMix` with its
// device locked, so the main thread never calls SDL_mixer while it holds `Lock`.
struct TMixerMedia::TState {
    std::mutex Lock;
    std::vector<TSoundVoice*> Voices;                               // under Lock
    std::function<void(const float* Samples, int Frames)> Observer; // under Lock
    std::atomic<float> MusicGain{1.0f};
    // The music player SDL_mixer plays now; main thread only.
    TMusicPlayer* MusicOwner = nullptr;
    std::string Driver;
};

namespace {

// SDL_mixer has rendered the music into `Stream` at full volume; the music's gain is
// applied here, then each sound is added with its own.
void SDLCALL PostMix(void* User, Uint8* Stream, int Length) {
    auto& State = *static_cast<TMixerMedia::TState*>(User);
    float* Out = reinterpret_cast<float*>(Stream);
    size_t Count = size_t(Length) / sizeof(float);
    size_t Frames = Count / MixerChannels;
    ScaleSamples(Out, Count, State.MusicGain.load(std::memory_order_relaxed));
    std::lock_guard<std::mutex> Guard(State.Lock);
    for (TSoundVoice* Voice : State.Voices) {
        if (!Voice->Playing) continue;
        size_t Now = std::min(Frames, Voice->Frames - Voice->Position);
        AddScaledSamples(Out, Voice->Samples + Voice->Position * MixerChannels, Now * MixerChannels,
                         Voice->Gain);
        Voice->Position += Now;
        if (Voice->Position >= Voice->Frames) {
            Voice->Playing = false;
            Voice->Ended = true;
        }
    }
    ClampSamples(Out, Count);
    if (State.Observer) State.Observer(Out, int(Frames));
}

bool VolumeInRange(int32_t Hundredths) {
    return Hundredths >= MediaVolumeSilent && Hundredths <= MediaVolumeFull;
}

// The music channel: one streamed track, played by SDL_mixer's music player, of which
// there is one per process; a music player that runs takes it from the one before.
class TMusicPlayer final : public IMediaPlayer {
public:
    explicit TMusicPlayer(TMixerMedia::TState& State) : State_(State) {}
    ~TMusicPlayer() override { Close(); }

    TResult Open(const std::string& Path) override {
        Close();
        Music_ = Mix_LoadMUS(Path.c_str());
        if (!Music_) return OpenFailure(Path);
        // A stream that declares no length at all (MIDI says nothing) but zero has no
        // sound in it: refused like a broken file, rather than "played" every step.
        if (Mix_MusicDuration(Music_) == 0) {
            Mix_FreeMusic(Music_);
            Music_ = nullptr;
            return TResult::Failure(TErrorCode::Damaged, Path + ": no sound in the file");
        }
        return TResult::Success();
    }

    void Close() override {
        if (!Music_) return;
        Halt();
        Mix_FreeMusic(Music_);
        Music_ = nullptr;
        Status_ = TStatus::Stopped;
        Position_ = 0;
    }

    bool IsOpen() const override { return Music_ != nullptr; }

    void Run() override {
        if (!Music_) return;
        Refresh();
        // Playing goes on; a track at its end stays there until it is moved.
        if (Status_ != TStatus::Stopped) return;
        if (State_.MusicOwner && State_.MusicOwner != this) State_.MusicOwner->Silence();
        State_.MusicGain = Gain_;
        State_.MusicOwner = this;
        Status_ = Start(Position_) ? TStatus::Playing : TStatus::Stopped;
        if (Status_ == TStatus::Stopped) State_.MusicOwner = nullptr;
    }

    void Stop() override {
        if (!Music_) return;
        Halt();
        Status_ = TStatus::Stopped;
        Position_ = 0;
    }

    void SetPosition(double Seconds) override {
        if (!Music_) return;
        Refresh();
        Position_ = std::max(0.0, Seconds);
        if (Status_ != TStatus::Playing) {
            Status_ = TStatus::Stopped;
            return;
        }
        // Formats that cannot seek (MIDI among them) start again from there instead.
        if (Mix_SetMusicPosition(Position_) != 0 && !Start(Position_)) {
            State_.MusicOwner = nullptr;
            Status_ = TStatus::Stopped;
        }
    }

    bool IsComplete() override {
        if (!Music_) return false;
        Refresh();
        return Status_ == TStatus::Ended;
    }

    TResult SetVolume(int32_t Hundredths) override {
        if (!VolumeInRange(Hundredths))
            return TResult::Failure(TErrorCode::Refused, "volume out of range");
        Gain_ = float(MediaVolumeGain(Hundredths));
        if (State_.MusicOwner == this) State_.MusicGain = Gain_;
        return TResult::Success();
    }

    // Another music player took SDL_mixer's music player: this one counts as stopped.
    void Silence() {
        if (Status_ == TStatus::Playing) Status_ = TStatus::Stopped;
        Position_ = 0;
        State_.MusicOwner = nullptr;
    }

private:
    enum class TStatus : uint8_t { Stopped, Playing, Ended };

    bool Start(double Seconds) {
        if (Seconds > 0 && Mix_FadeInMusicPos(Music_, 0, 0, Seconds) == 0) return true;
        return Mix_PlayMusic(Music_, 0) == 0;
    }

    // SDL_mixer lets go of a track that has played to its end.
    void Refresh() {
        if (Status_ == TStatus::Playing && !Mix_PlayingMusic()) {
            Status_ = TStatus::Ended;
            State_.MusicOwner = nullptr;
        }
    }

    void Halt() {
        if (State_.MusicOwner != this) return;
        Mix_HaltMusic();
        State_.MusicOwner = nullptr;
    }

    TMixerMedia::TState& State_;
    Mix_Music* Music_ = nullptr;
    TStatus Status_ = TStatus::Stopped;
    double Position_ = 0; // where the next run starts, in seconds
    float Gain_ = 1.0f;
};

// The sound channel: a file decoded whole into the mixer's format when it is opened,
// mixed by `PostMix`.
class TSoundPlayer final : public IMediaPlayer {
public:
    explicit TSoundPlayer(TMixerMedia::TState& State) : State_(State) {}
    ~TSoundPlayer() override { Close(); }

    TResult Open(const std::string& Path) override {
        Close();
        Mix_Chunk* Chunk = Mix_LoadWAV(Path.c_str());
        if (!Chunk) return OpenFailure(Path);
        if (Chunk->alen < sizeof(float) * MixerChannels) {
            Mix_FreeChunk(Chunk);
            return TResult::Failure(TErrorCode::Damaged, Path + ": no sound in the file");
        }
        Chunk_ = Chunk;
        Voice_ = TSoundVoice{};
        Voice_.Samples = reinterpret_cast<const float*>(Chunk->abuf);
        Voice_.Frames = Chunk->alen / (sizeof(float) * MixerChannels);
        std::lock_guard<std::mutex> Guard(State_.Lock);
        Voice_.Gain = Gain_;
        State_.Voices.push_back(&Voice_);
        return TResult::Success();
    }

    void Close() override {
        if (!Chunk_) return;
        {
            std::lock_guard<std::mutex> Guard(State_.Lock);
            std::erase(State_.Voices, &Voice_);
        }
        Mix_FreeChunk(Chunk_);
        Chunk_ = nullptr;
    }

    bool IsOpen() const override { return Chunk_ != nullptr; }

    void Run() override {
        if (!Chunk_) return;
        std::lock_guard<std::mutex> Guard(State_.Lock);
        if (Voice_.Playing || Voice_.Ended) return;
        if (Voice_.Position >= Voice_.Frames) {
            Voice_.Ended = true;
            return;
        }
        Voice_.Playing = true;
        SetDeadline();
    }

    void Stop() override {
        if (!Chunk_) return;
        std::lock_guard<std::mutex> Guard(State_.Lock);
        Voice_.Playing = false;
        Voice_.Ended = false;
        Voice_.Position = 0;
    }

    void SetPosition(double Seconds) override {
        if (!Chunk_) return;
        std::lock_guard<std::mutex> Guard(State_.Lock);
        double Frame = std::max(0.0, Seconds) * MixerFrequency;
        Voice_.Position = size_t(std::min(Frame, double(Voice_.Frames)));
        Voice_.Ended = false;
        if (Voice_.Playing) SetDeadline();
    }

    bool IsComplete() override {
        if (!Chunk_) return false;
        std::lock_guard<std::mutex> Guard(State_.Lock);
        // A device that stopped taking buffers (unplugged, say) would hold a waiting
        // interpreter for ever: past its length and a margin, the sound has ended.
        if (Voice_.Playing && SDL_GetTicks64() > Deadline_) {
            Voice_.Playing = false;
            Voice_.Ended = true;
        }
        return Voice_.Ended;
    }

    TResult SetVolume(int32_t Hundredths) override {
        if (!VolumeInRange(Hundredths))
            return TResult::Failure(TErrorCode::Refused, "volume out of range");
        std::lock_guard<std::mutex> Guard(State_.Lock);
        Gain_ = float(MediaVolumeGain(Hundredths));
        Voice_.Gain = Gain_;
        return TResult::Success();
    }

private:
    static constexpr uint64_t DeadlineMarginMs = 2000;

    // Under Lock.
    void SetDeadline() {
        uint64_t LeftMs = (Voice_.Frames - Voice_.Position) * 1000 / MixerFrequency;
        Deadline_ = SDL_GetTicks64() + LeftMs + DeadlineMarginMs;
    }

    TMixerMedia::TState& State_;
    Mix_Chunk* Chunk_ = nullptr;
    TSoundVoice Voice_;
    float Gain_ = 1.0f;
    uint64_t Deadline_ = 0;
};

// Without any mixer at all (not even SDL's dummy driver) nothing can be played.
class TNoPlayer final : public IMediaPlayer {
public:
    TResult Open(const std::string& Path) override {
        return TResult::Failure(TErrorCode::Unavailable, "no audio: cannot play " + Path);
    }
    void Close() override {}
    bool IsOpen() const override { return false; }
    void Run() override {}
    void Stop() override {}
    void SetPosition(double) override {}
    bool IsComplete() override { return false; }
    TResult SetVolume(int32_t Hundredths) override {
        if (!VolumeInRange(Hundredths))
            return TResult::Failure(TErrorCode::Refused, "volume out of range");
        return TResult::Success();
    }
};

} // namespace

TMixerMedia::TMixerMedia() : State_(std::make_unique<TState>()) {
    auto Device = TMixerDevice::Open("", TMixerDevice::TSampleFormat::Float, MixerBufferFrames);
    if (Device) {
        HasDevice_ = true;
    } else {
        std::fprintf(stderr, "narvo: no audio device (%s): music and sounds play silently\n",
                     Device.Error().Message().c_str());
        Device = TMixerDevice::Open("dummy", TMixerDevice::TSampleFormat::Float, MixerBufferFrames);
        if (!Device)
            std::fprintf(stderr, "narvo: no silent audio either (%s): music and sounds are off\n",
                         Device.Error().Message().c_str());
    }
    if (!Device) return;
    Device_ = std::move(Device).TakeValue();
    State_->Driver = Device_->DriverName();
    Mix_SetPostMix(PostMix, State_.get());
}

TMixerMedia::~TMixerMedia() {
    // Players belong to their callers and must be gone before the engine they mix on.
    NARVO_CHECK(State_->Voices.empty() && State_->MusicOwner == nullptr);
    if (!Device_) return;
    Mix_HaltMusic();
    Mix_SetPostMix(nullptr, nullptr);
    Device_.reset();
}

std::unique_ptr<IMediaPlayer> TMixerMedia::CreatePlayer(TMediaChannel Channel) {
    if (!Device_) return std::make_unique<TNoPlayer>();
    if (Channel == TMediaChannel::Music) return std::make_unique<TMusicPlayer>(*State_);
    return std::make_unique<TSoundPlayer>(*State_);
}

const std::string& TMixerMedia::DriverName() const {
    return State_->Driver;
}

void TMixerMedia::SetOutputObserver(std::function<void(const float*, int)> Observer) {
    std::lock_guard<std::mutex> Guard(State_->Lock);
    State_->Observer = std::move(Observer);
}

} // namespace narvo
