// The media engine on SDL2_mixer with real files in real time: what every format decodes
// to, the volume law measured on the engine's own output, files that end, stop and play
// again on both channels at once, and a machine without an audio device. SDL's dummy
// audio driver (set for this program by CTest) consumes buffers at the device's pace
// without a sound card.
#include "platform/files.h"
#include "platform/mixer/mixer_media.h"
#include "platform/mixer/mixer_probe.h"
#include "platform/stream_header.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <thread>

using namespace narvo;
using narvo::test::TTempDir;

namespace {

std::string MediaPath(const std::string& Name) {
    return test::DataPath("media/" + Name);
}

// A mono 32-bit float WAV of a sine at `Frequency`, amplitude `Amplitude`, at the mixer's
// rate: what the engine plays is then exactly the tone, with nothing resampled.
void WriteTone(const std::string& Path, double Frequency, double Amplitude, double Seconds) {
    auto Frames = uint32_t(Seconds * MixerFrequency);
    std::string Data;
    for (uint32_t I = 0; I < Frames; ++I) {
        float Sample =
            float(Amplitude * std::sin(2 * std::numbers::pi * Frequency * I / MixerFrequency));
        Data.append(reinterpret_cast<const char*>(&Sample), sizeof Sample);
    }
    auto U16 = [](uint16_t V) { return std::string(reinterpret_cast<const char*>(&V), 2); };
    auto U32 = [](uint32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); };
    std::string Wav = "RIFF" + U32(uint32_t(4 + 8 + 18 + 8 + Data.size())) + "WAVE";
    Wav += "fmt " + U32(18) + U16(3 /* IEEE float */) + U16(1) + U32(MixerFrequency) +
           U32(MixerFrequency * 4) + U16(4) + U16(32) + U16(0);
    Wav += "data" + U32(uint32_t(Data.size())) + Data;
    test::WriteFile(Path, Wav);
}

// Everything the engine sends to the device while it lives.
struct TCapture {
    std::mutex Lock;
    std::vector<float> Samples; // interleaved stereo

    void Attach(TMixerMedia& Media) {
        Media.SetOutputObserver([this](const float* Out, int Frames) {
            std::lock_guard<std::mutex> Guard(Lock);
            Samples.insert(Samples.end(), Out, Out + size_t(Frames) * MixerChannels);
        });
    }
    std::vector<float> Take(TMixerMedia& Media) {
        Media.SetOutputObserver({});
        std::lock_guard<std::mutex> Guard(Lock);
        return std::move(Samples);
    }
};

// Polls until both players have played to their end; false after `LimitMs`.
bool WaitForEnd(std::initializer_list<IMediaPlayer*> Players, int LimitMs = 5000) {
    auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
    for (;;) {
        bool All = true;
        for (IMediaPlayer* Player : Players) All = All && Player->IsComplete();
        if (All) return true;
        if (std::chrono::steady_clock::now() > Until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Amplitude of the sine at `Frequency` in the left channel, over `Frames` frames from
// `Start`: a single-bin Fourier sum over whole periods, blind to the other tone.
double ToneAmplitude(const std::vector<float>& Stereo, size_t Start, size_t Frames,
                     double Frequency) {
    double Re = 0, Im = 0;
    for (size_t I = Start; I < Start + Frames; ++I) {
        double Phase = 2 * std::numbers::pi * Frequency * double(I) / MixerFrequency;
        Re += Stereo[I * MixerChannels] * std::cos(Phase);
        Im += Stereo[I * MixerChannels] * std::sin(Phase);
    }
    return 2 * std::hypot(Re, Im) / double(Frames);
}

} // namespace

TEST(MixerProbe, EveryFormatDecodesToItsLength) {
    struct {
        const char* Name;
        uint32_t Min, Max; // ms
    } Cases[] = {
        // The recording lasts 48,022 frames at 44.1 kHz: 1,089 ms.
        {"complete.ogg", 1089, 1089},
        {"complete.wav", 1089, 1089},
        // Stored at 22.05 kHz; the streaming decoder's resampling loses the last few ms.
        {"complete.flac", 1060, 1089},
        // Opus and MP3 decoders drop or add some milliseconds of codec delay.
        {"complete.opus", 1080, 1095},
        {"complete.mp3", 1080, 1200},
        // The module ends after 16 rows of its only pattern (about two seconds); the MIDI
        // file's notes take two seconds and the synthesizer lets the last one ring.
        {"complete.mod", 1900, 2100},
        {"notes.mid", 2000, 6000},
    };
    TMixerProbe Probe;
    for (const auto& Case : Cases) {
        TResultOr<uint32_t> Ms = Probe.Duration(MediaPath(Case.Name));
        ASSERT_TRUE(Ms) << Case.Name << ": " << Ms.Error().Message();
        EXPECT_GE(*Ms, Case.Min) << Case.Name;
        EXPECT_LE(*Ms, Case.Max) << Case.Name;
    }
    struct {
        const char* Name;
        TErrorCode Code;
    } Failures[] = {{"missing.ogg", TErrorCode::NotFound},
                    {"garbage.wav", TErrorCode::Unsupported},
                    // Cut after the stream's headers: it opens, but holds no sound.
                    {"truncated.ogg", TErrorCode::Damaged}};
    for (const auto& Case : Failures)
        EXPECT_EQ(Probe.Duration(MediaPath(Case.Name)).Error().Code(), Case.Code) << Case.Name;
}

// Only a Vorbis stream at the mix's rate is timed from its header without decoding; any
// other rate is resampled, and the resampler's frame count is only known by decoding.
TEST(MixerProbe, ReadsTheVorbisRateFromTheFirstPageOnly) {
    TResultOr<std::string> Ogg = ReadWholeFile(MediaPath("complete.ogg"));
    TResultOr<std::string> Opus = ReadWholeFile(MediaPath("complete.opus"));
    ASSERT_TRUE(Ogg && Opus);
    const std::string Head = Ogg->substr(0, StreamHeaderBytes);
    const size_t Packet = 27 + uint8_t(Head[26]);
    auto With = [&](size_t At, std::string_view Bytes) {
        std::string Changed = Head;
        Changed.replace(At, Bytes.size(), Bytes);
        return Changed;
    };
    struct {
        const char* What;
        std::string Bytes;
        uint32_t Rate;
    } Cases[] = {
        {"the recording", Head, 44100},
        {"the same at 22.05 kHz", With(Packet + 12, std::string("\x22\x56\0\0", 4)), 22050},
        {"an Opus stream", Opus->substr(0, StreamHeaderBytes), 0},
        {"a page that is not the stream's first", With(5, std::string(1, '\0')), 0},
        {"a later Vorbis version", With(Packet + 7, "\x01"), 0},
        {"cut before the rate", Head.substr(0, Packet + 14), 0},
        {"empty", "", 0},
    };
    for (const auto& Case : Cases) EXPECT_EQ(VorbisSampleRate(Case.Bytes), Case.Rate) << Case.What;
}

TEST(MixerMedia, EveryFormatPlaysOnBothChannelsAndBrokenFilesAreRefused) {
    TMixerMedia Media;
    auto Music = Media.CreatePlayer(TMediaChannel::Music);
    auto Sound = Media.CreatePlayer(TMediaChannel::Sound);
    for (const char* Name : {"complete.ogg", "complete.wav", "complete.flac", "complete.opus",
                             "complete.mp3", "complete.mod", "notes.mid"}) {
        for (IMediaPlayer* Player : {Music.get(), Sound.get()}) {
            TResult Opened = Player->Open(MediaPath(Name));
            EXPECT_TRUE(Opened) << Name << ": " << Opened.Message();
            EXPECT_TRUE(Player->IsOpen());
        }
    }
    for (const char* Name : {"missing.ogg", "garbage.wav", "truncated.ogg"}) {
        for (IMediaPlayer* Player : {Music.get(), Sound.get()}) {
            EXPECT_FALSE(Player->Open(MediaPath(Name))) << Name;
            EXPECT_FALSE(Player->IsOpen());
            Player->Run();
            EXPECT_FALSE(Player->IsComplete()) << Name;
        }
    }
}

TEST(MixerMedia, ChannelsPlayAtOnceEndStopAndPlayAgain) {
    TTempDir Dir;
    WriteTone(Dir / "a.wav", 441, 0.4, 0.2);
    WriteTone(Dir / "b.wav", 1102.5, 0.4, 0.2);
    TMixerMedia Media;
    auto Music = Media.CreatePlayer(TMediaChannel::Music);
    auto Sound = Media.CreatePlayer(TMediaChannel::Sound);
    ASSERT_TRUE(Music->Open(Dir / "a.wav"));
    ASSERT_TRUE(Sound->Open(Dir / "b.wav"));
    EXPECT_FALSE(Music->IsComplete()); // opened, not run
    for (int Round = 0; Round < 2; ++Round) {
        Music->Run();
        Sound->Run();
        // 200 ms of sound cannot have gone through a device that takes it in real time.
        EXPECT_FALSE(Music->IsComplete());
        EXPECT_FALSE(Sound->IsComplete());
        ASSERT_TRUE(WaitForEnd({Music.get(), Sound.get()})) << Round;
        // Played to its end, a file stays there until it is moved.
        Music->Run();
        Sound->Run();
        EXPECT_TRUE(Music->IsComplete());
        EXPECT_TRUE(Sound->IsComplete());
        Music->SetPosition(0);
        Sound->SetPosition(0);
    }
    Music->Run();
    Sound->Run();
    Music->Stop();
    Sound->Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(Music->IsComplete()); // stopped files never end
    EXPECT_FALSE(Sound->IsComplete());
}

TEST(MixerMedia, LevelsFollowTheVolumeLaw) {
    // Two tones at once, one per channel, each at the same volume, measured in what the
    // engine sends to the device relative to full volume: 100 hundredths per decibel.
    constexpr double MusicTone = 441, SoundTone = 1102.5; // whole periods in 200 frames
    constexpr size_t Skip = 2048, Window = 8800;
    TTempDir Dir;
    WriteTone(Dir / "music.wav", MusicTone, 0.4, 0.3);
    WriteTone(Dir / "sound.wav", SoundTone, 0.4, 0.3);
    TMixerMedia Media;
    auto Music = Media.CreatePlayer(TMediaChannel::Music);
    auto Sound = Media.CreatePlayer(TMediaChannel::Sound);
    ASSERT_TRUE(Music->Open(Dir / "music.wav"));
    ASSERT_TRUE(Sound->Open(Dir / "sound.wav"));

    double Full[2] = {0, 0};
    for (int Volume : {100, 75, 50, 25, 1, 0}) {
        int32_t Hundredths = Volume * 100 - 10000;
        ASSERT_TRUE(Music->SetVolume(Hundredths));
        ASSERT_TRUE(Sound->SetVolume(Hundredths));
        Music->SetPosition(0);
        Sound->SetPosition(0);
        TCapture Capture;
        Capture.Attach(Media);
        Music->Run();
        Sound->Run();
        ASSERT_TRUE(WaitForEnd({Music.get(), Sound.get()}));
        std::vector<float> Out = Capture.Take(Media);
        size_t Onset = 0;
        while (Onset * 2 < Out.size() && Out[Onset * 2] == 0.0f) ++Onset;
        if (Volume == 0) {
            EXPECT_EQ(Onset * 2, Out.size()) << "volume 0 is silence";
            continue;
        }
        ASSERT_GE(Out.size() / 2, Onset + Skip + Window) << Volume;
        double Level[2] = {ToneAmplitude(Out, Onset + Skip, Window, MusicTone),
                           ToneAmplitude(Out, Onset + Skip, Window, SoundTone)};
        for (int Channel = 0; Channel < 2; ++Channel) {
            if (Volume == 100) Full[Channel] = Level[Channel];
            double Db = 20 * std::log10(Level[Channel] / Full[Channel]);
            EXPECT_NEAR(Db, Hundredths / 100.0, 0.5)
                << (Channel ? "sound" : "music") << " at volume " << Volume;
        }
        EXPECT_NEAR(Full[0], 0.4, 0.01);
    }
}

TEST(MixerMedia, WithoutAnAudioDeviceFilesPlaySilentlyForTheirLength) {
    TTempDir Dir;
    WriteTone(Dir / "tone.wav", 441, 0.4, 0.2);
    const char* Saved = std::getenv("SDL_AUDIODRIVER");
    std::string Before = Saved ? Saved : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    {
        TMixerMedia Media;
        std::string Said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(Media.HasDevice());
        EXPECT_EQ(Media.DriverName(), "dummy");
        EXPECT_NE(Said.find("narvo: no audio device"), std::string::npos) << Said;
        EXPECT_EQ(Said.find("narvo:"), Said.rfind("narvo:")) << "said once: " << Said;
        auto Sound = Media.CreatePlayer(TMediaChannel::Sound);
        auto Music = Media.CreatePlayer(TMediaChannel::Music);
        ASSERT_TRUE(Sound->Open(Dir / "tone.wav"));
        ASSERT_TRUE(Music->Open(Dir / "tone.wav"));
        Sound->Run();
        Music->Run();
        EXPECT_FALSE(Sound->IsComplete());
        EXPECT_FALSE(Music->IsComplete());
        EXPECT_TRUE(WaitForEnd({Sound.get(), Music.get()}));
    }
    if (Saved)
        setenv("SDL_AUDIODRIVER", Before.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
