#include "platform/mixer/mixer_probe.h"

#include "platform/files.h"
#include "platform/stream_header.h"

#include <SDL_mixer.h>

#include <cmath>
#include <cstdio>

namespace narvo {

namespace {

uint32_t MsFromSeconds(double Seconds) {
    return uint32_t(std::llround(std::max(0.0, Seconds) * 1000.0));
}

// The file's first bytes, as many as it has up to `Count`.
std::string ReadHead(const std::string& Path, size_t Count) {
    std::string Head(Count, '\0');
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File) return {};
    Head.resize(std::fread(Head.data(), 1, Count, File));
    std::fclose(File);
    return Head;
}

// The engine refuses files without a single frame of sound, on both channels.
TResult NoSound(const std::string& Path) {
    return TResult::Failure(TErrorCode::Damaged, Path + ": no sound in the file");
}

} // namespace

TMixerProbe::TMixerProbe() = default;
TMixerProbe::~TMixerProbe() = default;

TResultOr<uint32_t> TMixerProbe::Duration(const std::string& Path) {
    if (auto Found = Known_.find(Path); Found != Known_.end()) return Found->second;
    TResultOr<uint32_t> Result = Measure(Path);
    Known_.emplace(Path, Result);
    return Result;
}

TResultOr<uint32_t> TMixerProbe::Measure(const std::string& Path) {
    if (!FileExists(Path)) return TResult::Failure(TErrorCode::NotFound, "no such file: " + Path);
    if (!Tried_) {
        Tried_ = true;
        // 16-bit samples: the count of frames is the same as in float, in half the memory.
        auto Opened =
            TMixerDevice::Open("dummy", TMixerDevice::TSampleFormat::Int16, MixerBufferFrames);
        if (Opened)
            Device_ = std::move(Opened).TakeValue();
        else
            OpenError_ = Opened.Error();
    }
    if (!Device_) return OpenError_;

    const std::string Head = ReadHead(Path, StreamHeaderBytes);
    // A MIDI file declares no length: it is decoded whatever the music channel says, and
    // asking it first would load the synthesizer's sound font once more.
    if (!IsStandardMidi(Head)) {
        // Opening as music checks the file the way the music channel will, and tells the
        // length of tracks too long to decode here.
        Mix_Music* Music = Mix_LoadMUS(Path.c_str());
        if (!Music) return TResult::Failure(TErrorCode::Unsupported, Path + ": " + Mix_GetError());
        double Declared = Mix_MusicDuration(Music);
        Mix_FreeMusic(Music);
        if (Declared > DecodeLimitSeconds) return MsFromSeconds(Declared);
        if (Declared == 0) return NoSound(Path);
        // An Ogg Vorbis file at the mix's rate declares its length in frames, from the
        // last page, and decodes to exactly that many: decoding it would only cost time.
        if (VorbisSampleRate(Head) == MixerFrequency) return MsFromSeconds(Declared);
    }

    Mix_Chunk* Chunk = Mix_LoadWAV(Path.c_str());
    if (!Chunk) return TResult::Failure(TErrorCode::Unsupported, Path + ": " + Mix_GetError());
    uint64_t Frames = Chunk->alen / (sizeof(int16_t) * MixerChannels);
    Mix_FreeChunk(Chunk);
    if (Frames == 0) return NoSound(Path);
    return uint32_t((Frames * 1000 + MixerFrequency / 2) / MixerFrequency);
}

} // namespace narvo
