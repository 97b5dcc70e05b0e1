// Messages. Revealing one character of a message at 1920 by 1080 in the effect display
// (the screen control's MessageStep: the cell drawn into the composed buffer, the frame
// mended there with the dynamic items over it, that part painted and presented), against
// the whole refresh and paint that each character would otherwise cost; the screen holds
// a background picture and 20 dynamic items, and the window is the headless one, whose
// present copies what it is given. And a headless replay of a message-heavy work (200
// messages of 100 characters, speed tags mixed), reporting how many times faster than the
// virtual time it covers it runs ("speedup").
#include "app/rtm_main.h"
#include "data/ca_ctrl.h"
#include "graphics/scrnctrl.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "system/icm_sub.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace narvo;

constexpr int ScreenW = 1920, ScreenH = 1080;

std::string TempPath(const std::string& Name) {
    return (std::filesystem::temp_directory_path() / ("narvo-bench-" + Name)).string();
}

// A scenario file (UTF-8 lines in, Shift-JIS with CR LF out).
void WriteScenario(const std::string& Path, const std::string& Utf8) {
    std::ofstream Out(Path, std::ios::binary);
    for (const std::string& Line : TextToStringList(Utf8)) Out << Utf8ToSjis(Line) << "\r\n";
}

void Noise(TLasGraphic& G, int W, int H, TAlphaMode Mode, uint32_t Seed) {
    G.SetAlphaMode(Mode);
    G.SetSize(W, H);
    std::mt19937 Rng(Seed);
    for (auto& Word : G.ColourPlane->Pixels) Word = Rng() & 0xFFFFFF;
    if (G.MaskPlane)
        for (auto& M : G.MaskPlane->Bytes) M = uint8_t(Rng() % 3 ? 255 : 0);
}

// The 100 characters of a message line: kana, kanji and punctuation, broken into lines.
std::string MessageText(int N) {
    static const char* const Words[] = {"今日は", "とても", "静かな", "夜でした。", "窓の外に",
                                        "月が",   "見えて", "いる。", "風が",       "吹く。"};
    std::string Text;
    int Chars = 0;
    for (int I = 0; Chars < 100; ++I) {
        std::string Word = Words[(N + I) % 10];
        Text += Word;
        Chars += int(Utf8ToSjis(Word).size() / 2);
        if (I % 4 == 3) Text += "#";
    }
    return Text;
}

// The screen control of a 1920 by 1080 work with a background, 20 items and a long message
// in its text layer, drawn on a headless window.
struct TRevealScene {
    THeadlessPlatform Platform{[] {
        THeadlessOptions O;
        O.Width = ScreenW;
        O.Height = ScreenH;
        return O;
    }()};
    TRandom Random{1};
    TNarvoAccessControl Access{Platform, Random};
    TScreenControl Screen{Platform, Random};
    std::string Text;

    TRevealScene() {
        std::string Path = TempPath("reveal.nvf");
        WriteScenario(Path, "///\n<Head=\"Narvo\">\nFileType=NV5\nImageWidth=1920\n"
                            "ImageHeight=1080\n<Head End>\n<Book=\"スタートブック\">\n"
                            "<Page=\"スタートページ\">\n@rem\n<Page End>\n<Book End>\n");
        if (!Access.OpenPackage(Path))
            std::fprintf(stderr, "bench: cannot open %s\n", Path.c_str());
        Screen.AccessControl = &Access;
        Screen.InitWindows();
        Screen.SetCanvas(TScreenCanvas(Platform, Random), 0);
        TLasLayer* Back = Screen.FindLayer(0, TScreenControl::BackgroundLayerName());
        Noise(Back->Graphic, 2200, 1300, amOpaque, 1);
        Back->Visible = true;
        for (int I = 0; I < 20; ++I) {
            auto Item = std::make_unique<TDynamicLayerList>();
            TLasGraphic Loaded;
            Noise(Loaded, 400, 96, I % 2 ? amMask : amAlpha, 100 + uint32_t(I));
            Item->Property.Image.FileName = "item.png";
            Item->Property.Left = 60 + (I % 4) * 450;
            Item->Property.Top = 40 + (I / 4) * 200;
            Item->BuildPicture(&Loaded);
            Screen.AddDynamicLayer(0, std::move(Item));
        }
        for (int I = 0; I < 20; ++I) Text += MessageText(I);
        StartMessage();
    }

    void StartMessage() {
        const std::string& Layer = TScreenControl::TextLayerName();
        Screen.ResetLayerImage(0, Layer, ScreenW, ScreenH);
        Screen.SetLayerSize(0, Layer, ScreenW, ScreenH);
        Screen.SetMessageText(0, Layer, Utf8ToSjis(Text));
        Screen.SetLayerVisible(0, Layer, false);
        Screen.Compose(0);
        Screen.Paint(0);
        Access.Process.StartMessageEffect(0, Layer);
    }
};

void BM_RevealCharacter(benchmark::State& State) {
    TRevealScene Scene;
    TNarvoProcess& Process = Scene.Access.Process;
    const std::string& Layer = TScreenControl::TextLayerName();
    int64_t Characters = 0;
    for (auto _ : State) {
        if (!Scene.Screen.MessageStep(0, Layer)) {
            State.PauseTiming();
            Scene.StartMessage();
            State.ResumeTiming();
            continue;
        }
        // The pause after the character, run out.
        Process.PlayerMode = pmMessageEffect;
        ++Characters;
    }
    State.counters["chars"] = double(Characters);
}
BENCHMARK(BM_RevealCharacter)->Unit(benchmark::kMicrosecond);

// What each character would cost if it refreshed and painted the whole frame.
void BM_RefreshAndPaintWholeFrame(benchmark::State& State) {
    TRevealScene Scene;
    for (auto _ : State) {
        Scene.Screen.Refresh(0);
        benchmark::DoNotOptimize(Scene.Platform.PresentCount());
    }
}
BENCHMARK(BM_RefreshAndPaintWholeFrame)->Unit(benchmark::kMicrosecond);

// A whole replay per iteration: 200 messages of 100 characters, speed tags mixed, on the
// virtual clock, through the player's own loop.
void BM_ReplayMessageHeavyWork(benchmark::State& State) {
    static const char* const Speeds[] = {"", "<FAST>", "<SLOW>", "<NORMAL>"};
    std::string Body;
    for (int I = 0; I < 200; ++I) {
        std::string Text = MessageText(I);
        // A speed tag after every 25 characters or so, a different mix in each message.
        size_t At = Text.find("。");
        if (At != std::string::npos) Text.insert(At, Speeds[(I + 1) % 4]);
        Body += "MessageDraw.Text=" + std::string(Speeds[I % 4]) + Text + "\n@MessageDraw\n";
    }
    std::string Path = TempPath("replay.nvf");
    WriteScenario(Path, "///\n<Head=\"Narvo\">\nFileType=NV5\n<Head End>\n"
                        "<Book=\"スタートブック\">\n<Page=\"スタートページ\">\n" +
                            Body + "<Page End>\n<Book End>\n");
    double Virtual = 0, Real = 0;
    for (auto _ : State) {
        THeadlessOptions Options;
        Options.Until = 24ull * 3600 * 1000;
        THeadlessPlatform Platform(Options);
        TPlayerStart Start;
        Start.PlayerPath = "/nonexistent/narvo";
        Start.PackagePath = Path;
        Start.LibraryPath = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";
        auto Begin = std::chrono::steady_clock::now();
        RunPlayer(Platform, Start);
        Real += std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
        Virtual += double(Platform.Elapsed()) / 1000;
    }
    State.counters["virtual_s"] = Virtual / double(State.iterations());
    State.counters["speedup"] = Virtual / Real;
}
BENCHMARK(BM_ReplayMessageHeavyWork)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
