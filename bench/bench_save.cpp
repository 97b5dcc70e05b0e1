// Saving and loading a 1920 by 1080 screen: a work with 8 layers (a background, six
// pictures of people and things with soft edges, the message text on top) and 20
// dynamic items (buttons of two frames each), every picture a PNG file of the work.
//
// SaveGame (thumbnail included, written through a temporary file, flushed and renamed)
// against writing and flushing the same bytes with plain file calls, and against the
// same plain calls replacing a file the way a save must (a temporary file, its flush, the
// rename and the folder's flush); the thumbnail alone. LoadGame (every entry read and
// checked, the pictures loaded, the screen composed and painted) against loading the
// pictures the save names with the player's own picture loading. The goals: at most 1.5
// times each.
#include "app/rtm_main.h"
#include "graphics/las_scale.h"
#include "graphics/png_io.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

using namespace narvo;

constexpr int ScreenW = 1920, ScreenH = 1080;
constexpr int WorkLayers = 6; // besides the background and the text layer
constexpr int Items = 20;

// A picture with detail (noise over a gradient) and, with `Soft`, an alpha edge.
void WritePng(const std::string& Path, int W, int H, bool Soft, uint32_t Seed) {
    TLasGraphic G;
    G.SetAlphaMode(Soft ? amAlpha : amOpaque);
    G.SetSize(W, H);
    std::mt19937 Rng(Seed);
    for (int Y = 0; Y < H; ++Y) {
        uint32_t* Row = G.ColourPlane->Row(Y);
        for (int X = 0; X < W; ++X)
            Row[X] = (uint32_t(X * 255 / W) << 16 | uint32_t(Y * 255 / H) << 8 | (Rng() & 0x3F));
        if (!Soft) continue;
        uint8_t* M = G.MaskPlane->Row(Y);
        for (int X = 0; X < W; ++X) {
            int Edge = std::min({X, Y, W - 1 - X, H - 1 - Y});
            M[X] = uint8_t(std::min(255, Edge * 8));
        }
    }
    if (!SavePngFile(Path, G)) std::abort();
}

struct TScene {
    std::string Dir;
    THeadlessPlatform Platform;
    std::unique_ptr<TfrmMain> Main;
    std::string SavePath;
    std::vector<std::string> Pictures; // every picture the save names, in its order

    static THeadlessOptions Options() {
        THeadlessOptions O;
        O.Width = ScreenW;
        O.Height = ScreenH;
        O.DefaultAnswer = TDialogResult::Yes;
        return O;
    }

    TScene() : Platform(Options()) {
        std::string Template = "/tmp/narvo-bench-save-XXXXXX";
        if (!mkdtemp(Template.data())) std::abort();
        Dir = Template + "/";
        std::string Head = "///\r\n<Head=\"Narvo\">\r\nFileType=NV5\r\nImageWidth=1920\r\n"
                           "ImageHeight=1080\r\nStartBook=b\r\nStartPage=p\r\n<Head End>\r\n"
                           "<Head=\"LayerList\">\r\nLayerCount=" +
                           std::to_string(WorkLayers + 1) + "\r\n";
        for (int I = 1; I <= WorkLayers; ++I)
            Head += "Layer." + std::to_string(I) + ".LayerName=layer" + std::to_string(I) + "\r\n";
        Head += "<Head End>\r\n<Book=\"b\">\r\n<Page=\"p\">\r\n@rem\r\n<Page End>\r\n"
                "<Page=\"q\">\r\n@rem\r\n<Page End>\r\n<Book End>\r\n";
        FILE* F = std::fopen((Dir + "work.nvf").c_str(), "wb");
        std::fwrite(Head.data(), 1, Head.size(), F);
        std::fclose(F);
        if (!ForceDirectories(Dir + "work")) std::abort();

        WritePng(Dir + "bg.png", ScreenW, ScreenH, false, 1);
        for (int I = 1; I <= WorkLayers; ++I)
            WritePng(Dir + "layer" + std::to_string(I) + ".png", 600, 900, true, uint32_t(10 + I));
        for (int I = 0; I < Items; ++I)
            WritePng(Dir + "button" + std::to_string(I) + ".png", 480, 60, true, uint32_t(100 + I));

        TPlayerStart Start;
        Start.PlayerPath = "/nonexistent/narvo";
        Start.PackagePath = Dir + "work.nvf";
        Start.LibraryPath = "/nonexistent/narvort5.nvl";
        Main = std::make_unique<TfrmMain>(Platform, Start);
        Main->FormCreate();
        Main->FormShow();

        TScreenControl& S = *Main->ScreenControl;
        const std::string& Background = TScreenControl::BackgroundLayerName();
        S.LoadLayerImage(0, Background, "bg.png", false, false);
        S.SetLayerVisible(0, Background, true);
        Pictures.push_back("bg.png");
        for (int I = 1; I <= WorkLayers; ++I) {
            std::string Name = "layer" + std::to_string(I);
            S.LoadLayerImage(0, Name, Name + ".png", false, false);
            S.SetLayerVisible(0, Name, true);
            S.SetLayerPos(0, Name, I * 220 - 300, 180);
            Pictures.push_back(Name + ".png");
        }
        S.SetMessageText(0, TScreenControl::TextLayerName(),
                         Utf8ToSjis("<*24>旅の途中、丘の上で一休み。#遠くに町の灯りが見えた。"));
        S.SetLayerVisible(0, TScreenControl::TextLayerName(), true);
        std::vector<std::string> ItemPictures;
        for (int I = 0; I < Items; ++I) {
            auto Item = std::make_unique<TDynamicLayerList>();
            TDLProperty& P = Item->Property;
            P.AttrID = 10 + I;
            P.Left = 40 + (I % 4) * 460;
            P.Top = 40 + (I / 4) * 80;
            P.Image.FileName = "button" + std::to_string(I) + ".png";
            P.Image.AnimeCount = 2;
            P.ActiveArea = TDLActiveArea::Opaque;
            TLasGraphic Loaded;
            Main->AccessControl->LoadImage(P.Image.FileName, Loaded);
            Item->BuildPicture(&Loaded);
            ItemPictures.push_back(P.Image.FileName);
            S.AddDynamicLayer(0, std::move(Item));
        }
        Pictures.insert(Pictures.end(), ItemPictures.rbegin(), ItemPictures.rend());
        Main->AccessControl->Variables.Set_Value("%chapter%", 3);
        Main->AccessControl->CallPage("b", "q");
        S.Compose(0);
        SavePath = Dir + "work/save.dat";
        if (!Main->SaveSystem->SaveGame(SavePath)) std::abort();
    }
};

TScene& Scene() {
    static TScene S;
    return S;
}

void BM_SaveGame(benchmark::State& State) {
    TScene& S = Scene();
    for (auto _ : State)
        if (!S.Main->SaveSystem->SaveGame(S.SavePath)) State.SkipWithError("the save failed");
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes, written to a file and flushed with plain calls.
void BM_WriteAndFlushSameBytes(benchmark::State& State) {
    TScene& S = Scene();
    TResultOr<std::string> Bytes = ReadWholeFile(S.SavePath);
    std::string Path = S.Dir + "work/plain.dat";
    for (auto _ : State) {
        int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(Fd, Bytes->data(), Bytes->size()) != ssize_t(Bytes->size()) || fsync(Fd) != 0)
            State.SkipWithError("the write failed");
        close(Fd);
    }
    State.counters["bytes"] = double(Bytes->size());
}
BENCHMARK(BM_WriteAndFlushSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes as a file that replaces another whole: written to a temporary file,
// flushed, renamed over the old one, and the rename flushed with the folder. This is the
// least any save that never destroys the previous one can cost.
void BM_ReplaceWithSameBytes(benchmark::State& State) {
    TScene& S = Scene();
    TResultOr<std::string> Bytes = ReadWholeFile(S.SavePath);
    std::string Path = S.Dir + "work/plain.dat", Temp = Path + ".tmp";
    for (auto _ : State) {
        int Fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(Fd, Bytes->data(), Bytes->size()) != ssize_t(Bytes->size()) || fsync(Fd) != 0)
            State.SkipWithError("the write failed");
        close(Fd);
        if (rename(Temp.c_str(), Path.c_str()) != 0) State.SkipWithError("the rename failed");
        int Dir = open((S.Dir + "work").c_str(), O_RDONLY | O_DIRECTORY);
        fsync(Dir);
        close(Dir);
    }
}
BENCHMARK(BM_ReplaceWithSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The thumbnail alone: the screen composed without its top layer and shrunk to 80 by 60,
// into a container on /dev/null.
void BM_SmallImage(benchmark::State& State) {
    TScene& S = Scene();
    PkgWriter Writer;
    pkg_writer_init(Writer);
    pkg_writer_magic(Writer, "NV5SAVE");
    if (!pkg_create(Writer, "/dev/null")) std::abort();
    for (auto _ : State) S.Main->SaveSystem->SaveSmallImage(Writer);
    pkg_finish(Writer);
}
BENCHMARK(BM_SmallImage)->Unit(benchmark::kMillisecond);

// The shrink of the thumbnail alone, 1920 by 1080 to 80 by 60, against pixman's box
// filter over the same area (a separable convolution with box kernels), the nearest
// thing a library does to averaging each pixel's area.
TPicture NoisePicture() {
    TPicture P(ScreenW, ScreenH);
    std::mt19937 Rng(3);
    for (uint32_t& Word : P.Pixels) Word = Rng() & 0xFFFFFF;
    return P;
}

void BM_AreaAverageScale(benchmark::State& State) {
    TPicture Source = NoisePicture();
    TPicture Dest(80, 60);
    for (auto _ : State) {
        AreaAverageScale(Source, Dest);
        benchmark::DoNotOptimize(Dest.Pixels.data());
    }
}
BENCHMARK(BM_AreaAverageScale)->Unit(benchmark::kMillisecond);

void BM_PixmanBoxFilter(benchmark::State& State) {
    TPicture Source = NoisePicture();
    TPicture Dest(80, 60);
    pixman_image_t* S = pixman_image_create_bits(PIXMAN_x8r8g8b8, ScreenW, ScreenH,
                                                 Source.Pixels.data(), ScreenW * 4);
    pixman_image_t* D =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, 80, 60, Dest.Pixels.data(), 80 * 4);
    pixman_fixed_t Sx = pixman_double_to_fixed(ScreenW / 80.0);
    pixman_fixed_t Sy = pixman_double_to_fixed(ScreenH / 60.0);
    pixman_transform_t Scale;
    pixman_transform_init_scale(&Scale, Sx, Sy);
    pixman_image_set_transform(S, &Scale);
    int N = 0;
    pixman_fixed_t* Params =
        pixman_filter_create_separable_convolution(&N, Sx, Sy, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
                                                   PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
    pixman_image_set_filter(S, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, Params, N);
    for (auto _ : State) {
        pixman_image_composite32(PIXMAN_OP_SRC, S, nullptr, D, 0, 0, 0, 0, 0, 0, 80, 60);
        benchmark::DoNotOptimize(Dest.Pixels.data());
    }
    free(Params);
    pixman_image_unref(S);
    pixman_image_unref(D);
}
BENCHMARK(BM_PixmanBoxFilter)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& State) {
    TScene& S = Scene();
    for (auto _ : State)
        if (!S.Main->SaveSystem->LoadGame(S.SavePath)) State.SkipWithError("the load failed");
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every picture the save names, loaded as the player loads pictures.
void BM_LoadThePicturesItNames(benchmark::State& State) {
    TScene& S = Scene();
    for (auto _ : State)
        for (const std::string& Name : S.Pictures) {
            TLasGraphic G;
            if (!S.Main->AccessControl->LoadImage(Name, G)) State.SkipWithError("no picture");
            benchmark::DoNotOptimize(G.ColourPlane.get());
        }
    State.counters["pictures"] = double(S.Pictures.size());
}
BENCHMARK(BM_LoadThePicturesItNames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
