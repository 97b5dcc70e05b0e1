// The media engine: its mix (a music buffer scaled by a real gain, a sound added with
// its own, clipped) against SDL's own mixing of one channel at an integer volume; the
// time from a sound command to its first non-silent sample leaving the mixer; and the
// processor time the engine takes while Ogg and MIDI music play, over 10 s each.
// Runs on SDL's dummy audio driver (set SDL_AUDIODRIVER=disk to write the output to a
// file instead), which takes buffers at a device's pace.
#include "platform/mixer/mix_kernel.h"
#include "platform/mixer/mixer_media.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace narvo;
using Clock = std::chrono::steady_clock;

constexpr size_t Frames = MixerBufferFrames;

std::vector<float> Tone(double Frequency, double Amplitude) {
    std::vector<float> Out(Frames * MixerChannels);
    for (size_t I = 0; I < Out.size(); ++I)
        Out[I] = float(Amplitude *
                       std::sin(2 * std::numbers::pi * Frequency * double(I / 2) / MixerFrequency));
    return Out;
}

void BM_MixEngine(benchmark::State& State) {
    std::vector<float> Music = Tone(441, 0.5), Sound = Tone(1102.5, 0.5), Out(Music.size());
    for (auto _ : State) {
        Out = Music;
        ScaleSamples(Out.data(), Out.size(), 0.0316f);
        AddScaledSamples(Out.data(), Sound.data(), Sound.size(), 0.5623f);
        ClampSamples(Out.data(), Out.size());
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Frames));
}
BENCHMARK(BM_MixEngine);

// SDL's mixing of one float channel into a stream, at one of its 128 volume steps.
void BM_MixSdlAudioFormat(benchmark::State& State) {
    std::vector<float> Music = Tone(441, 0.5), Sound = Tone(1102.5, 0.5), Out(Music.size());
    Uint32 Bytes = Uint32(Out.size() * sizeof(float));
    for (auto _ : State) {
        Out = Music;
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(Out.data()),
                           reinterpret_cast<const Uint8*>(Sound.data()), AUDIO_F32SYS, Bytes, 72);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Frames));
}
BENCHMARK(BM_MixSdlAudioFormat);

std::string TempTone() {
    // A 100 ms click-free tone that is loud from its first sample.
    std::string Path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                       "/narvo_bench_tone.wav";
    std::vector<int16_t> Data(MixerFrequency / 10);
    for (size_t I = 0; I < Data.size(); ++I)
        Data[I] =
            int16_t(16000 * std::cos(2 * std::numbers::pi * 1000 * double(I) / MixerFrequency));
    FILE* F = std::fopen(Path.c_str(), "wb");
    auto U32 = [&](uint32_t V) { std::fwrite(&V, 4, 1, F); };
    auto U16 = [&](uint16_t V) { std::fwrite(&V, 2, 1, F); };
    uint32_t Size = uint32_t(Data.size() * 2);
    std::fwrite("RIFF", 1, 4, F);
    U32(36 + Size);
    std::fwrite("WAVEfmt ", 1, 8, F);
    U32(16);
    U16(1);
    U16(1);
    U32(MixerFrequency);
    U32(MixerFrequency * 2);
    U16(2);
    U16(16);
    std::fwrite("data", 1, 4, F);
    U32(Size);
    std::fwrite(Data.data(), 2, Data.size(), F);
    std::fclose(F);
    return Path;
}

// From the sound command (open, volume, run) to the buffer holding its first audible
// sample leaving the mixer for the device.
void BM_SoundStartLatency(benchmark::State& State) {
    std::string Path = TempTone();
    TMixerMedia Media;
    auto Sound = Media.CreatePlayer(TMediaChannel::Sound);
    std::atomic<int64_t> Heard{0};
    Media.SetOutputObserver([&](const float* Out, int Count) {
        if (Heard.load() != 0) return;
        for (int I = 0; I < Count * MixerChannels; ++I)
            if (std::fabs(Out[I]) > 1e-3f) {
                Heard = Clock::now().time_since_epoch().count();
                return;
            }
    });
    double Worst = 0, Sum = 0;
    for (auto _ : State) {
        Sound->Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // let the last one leave
        Heard = 0;
        auto Start = Clock::now();
        if (!Sound->Open(Path) || !Sound->SetVolume(0)) State.SkipWithError("cannot open the tone");
        Sound->Run();
        while (Heard.load() == 0) std::this_thread::yield();
        double Seconds =
            std::chrono::duration<double>(Clock::duration(Heard.load()) - Start.time_since_epoch())
                .count();
        State.SetIterationTime(Seconds);
        Worst = std::max(Worst, Seconds);
        Sum += Seconds;
    }
    Media.SetOutputObserver({});
    State.counters["worst_ms"] = Worst * 1000;
    State.counters["mean_ms"] = Sum * 1000 / double(State.iterations());
    State.SetLabel(Media.DriverName());
}
BENCHMARK(BM_SoundStartLatency)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

double ProcessSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// The share of one core the process uses while a track plays on the music channel.
void MusicCpu(benchmark::State& State, const char* File) {
    std::string Path = std::string(NARVO_SOURCE_DIR) + "/samples/demo/media/" + File;
    TMixerMedia Media;
    auto Music = Media.CreatePlayer(TMediaChannel::Music);
    if (!Music->Open(Path)) {
        State.SkipWithError("cannot open the track");
        return;
    }
    for (auto _ : State) {
        Music->Run();
        double Cpu = ProcessSeconds();
        auto Start = Clock::now();
        // The player's own loop: it looks at the music on every step.
        while (Clock::now() - Start < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (Music->IsComplete()) {
                Music->SetPosition(0);
                Music->Run();
            }
        }
        double Wall = std::chrono::duration<double>(Clock::now() - Start).count();
        State.SetIterationTime(Wall);
        State.counters["cpu_percent"] = 100 * (ProcessSeconds() - Cpu) / Wall;
        Music->Stop();
    }
    State.SetLabel(Media.DriverName());
}
BENCHMARK_CAPTURE(MusicCpu, ogg, "demo_theme.ogg")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(MusicCpu, midi, "demo_theme.mid")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
