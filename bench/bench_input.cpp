// The mouse over clickable items. A move over 200 dynamic items at 1920 by 1080 when no
// status changes, the case of every move that does not cross an item's edge: the dynamic
// layer's HoverTest alone, and the main window's whole FormMouseMove (click mode, hover,
// cursor) in a headless player waiting on those items. The reference is the floor of any
// linear hit test: one pass over 200 rectangles packed in an array. Each reports
// "allocs_per_move", counted by the global operator new of this program.
#include "app/rtm_main.h"
#include "graphics/dyna_lay.h"
#include "graphics/png_io.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "system/icm_sub.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

// The counting operator new below hands out malloc'd blocks that the matching delete
// frees; gcc cannot see that they pair up once the two are inlined into one function.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<uint64_t> Allocations{0};
} // namespace

void* operator new(std::size_t Size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* P = std::malloc(Size ? Size : 1)) return P;
    throw std::bad_alloc();
}
void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}

namespace {

using namespace narvo;

constexpr int ScreenW = 1920, ScreenH = 1080, ItemCount = 200;

// Where item I stands: a grid of 20 by 10 cells of 96 by 108, each item 80 by 90 in its cell,
// so that the gaps between them are free of items.
TPixelRect ItemRect(int I) {
    return {(I % 20) * 96, (I / 20) * 108, 80, 90};
}

// Mouse positions in the gaps between the items: every move visits all 200 items and
// changes nothing.
std::vector<std::pair<int, int>> GapPositions() {
    std::vector<std::pair<int, int>> Out;
    std::mt19937 Rng(7);
    for (int I = 0; I < 1024; ++I) {
        int Cell = int(Rng() % ItemCount);
        TPixelRect R = ItemRect(Cell);
        Out.emplace_back(R.X + 80 + int(Rng() % 16), R.Y + int(Rng() % 108));
    }
    return Out;
}

// Half the items react over their whole rectangle, half only where their picture is opaque.
void BuildItems(TDynamicLayer& Layer) {
    for (int I = 0; I < ItemCount; ++I) {
        auto Item = std::make_unique<TDynamicLayerList>();
        TDLProperty& P = Item->Property;
        TPixelRect R = ItemRect(I);
        TLasGraphic Picture;
        Picture.SetAlphaMode(amMask);
        Picture.SetSize(R.W, R.H);
        Picture.FillRect(0, 0, R.W / 2, R.H, 0x3366CC);
        P.Image.FileName = "button.png";
        P.ActiveArea = I % 2 ? TDLActiveArea::Opaque : TDLActiveArea::All;
        P.ActiveMode = TDLActiveMode::Waiting;
        Item->BuildPicture(&Picture);
        P.Left = R.X;
        P.Top = R.Y;
        Layer.AddItem(std::move(Item));
    }
}

void BM_HoverTest200Items(benchmark::State& State) {
    TDynamicLayer Layer;
    BuildItems(Layer);
    std::vector<std::pair<int, int>> Moves = GapPositions();
    size_t Next = 0;
    uint64_t Before = Allocations.load();
    for (auto _ : State) {
        auto [X, Y] = Moves[Next++ & 1023];
        benchmark::DoNotOptimize(Layer.HoverTest(X, Y, true));
    }
    State.counters["allocs_per_move"] =
        double(Allocations.load() - Before) / double(State.iterations());
}
BENCHMARK(BM_HoverTest200Items);

// The floor: the same 200 rectangles packed in an array, tested in one pass from the top.
void BM_PackedRectScan200(benchmark::State& State) {
    std::vector<TPixelRect> Rects;
    for (int I = 0; I < ItemCount; ++I) Rects.push_back(ItemRect(I));
    std::vector<std::pair<int, int>> Moves = GapPositions();
    size_t Next = 0;
    for (auto _ : State) {
        auto [X, Y] = Moves[Next++ & 1023];
        int Hit = -1;
        for (int I = ItemCount - 1; I >= 0; --I) {
            const TPixelRect& R = Rects[size_t(I)];
            if (X >= R.X && X < R.X + R.W && Y >= R.Y && Y < R.Y + R.H) {
                Hit = I;
                break;
            }
        }
        benchmark::DoNotOptimize(Hit);
    }
}
BENCHMARK(BM_PackedRectScan200);

// The main window's move event in a player that waits on 200 clickable items made by
// "@DynamicLayer" (half of them pictures that react where opaque).
void BM_FormMouseMove200Items(benchmark::State& State) {
    std::string Dir = (std::filesystem::temp_directory_path() / "narvo-bench-input").string();
    std::filesystem::create_directories(Dir);
    {
        // A 80 by 90 picture, opaque on its left half.
        TPicture Colour(80, 90, 0x3366CC);
        std::vector<uint8_t> Alpha(80 * 90);
        for (int Y = 0; Y < 90; ++Y)
            for (int X = 0; X < 80; ++X) Alpha[size_t(Y) * 80 + X] = X < 40 ? 255 : 0;
        if (!SavePngFile(Dir + "/button.png", Colour, Alpha.data())) State.SkipWithError("png");
    }
    std::string Body;
    for (int I = 0; I < ItemCount; ++I) {
        TPixelRect R = ItemRect(I);
        if (I % 2)
            Body += "DynamicLayer.Type=Image\nDynamicLayer.Image.FileName=button.png\n"
                    "DynamicLayer.Clickable.Mode=Opaque\n";
        else
            Body += "DynamicLayer.Clickable.Mode=All\nDynamicLayer.Area.Width=80\n"
                    "DynamicLayer.Area.Height=90\n";
        Body += "DynamicLayer.Clickable.PageName=p\nDynamicLayer.Area.Left=" + std::to_string(R.X) +
                "\nDynamicLayer.Area.Top=" + std::to_string(R.Y) +
                "\nDynamicLayer.ScrnRefresh=0\n@DynamicLayer\n";
    }
    Body += "Wait.InputBreak=1\nWait.Input=Clickable\n@Wait\n";
    std::ofstream Out(Dir + "/work.nvf", std::ios::binary);
    for (const std::string& Line :
         TextToStringList("///\n<Head=\"Narvo\">\nFileType=NV5\nImageWidth=1920\nImageHeight=1080\n"
                          "StartBook=b\nStartPage=p\n<Head End>\n<Book=\"b\">\n<Page=\"p\">\n" +
                          Body + "<Page End>\n<Book End>\n"))
        Out << Utf8ToSjis(Line) << "\r\n";
    Out.close();

    THeadlessOptions Options;
    Options.Width = ScreenW;
    Options.Height = ScreenH;
    Options.Until = 10000;
    THeadlessPlatform Platform(Options);
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Dir + "/work.nvf";
    Start.LibraryPath = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";
    std::vector<std::pair<int, int>> Moves = GapPositions();
    int Items = 0;
    RunPlayer(Platform, Start, [&](TfrmMain& Main) {
        IApplication& App = Platform.App();
        TTimerId Measure = App.CreateTimer(1000, [&] {
            Items = Main.ScreenControl->GetWindow(0)->Screen->DynamicLayer.ItemCount();
            size_t Next = 0;
            uint64_t Before = Allocations.load();
            for (auto _ : State) {
                auto [X, Y] = Moves[Next++ & 1023];
                Main.FormMouseMove(X, Y);
            }
            State.counters["allocs_per_move"] =
                double(Allocations.load() - Before) / double(State.iterations());
            App.Terminate();
        });
        App.SetTimerEnabled(Measure, true);
    });
    State.counters["items"] = Items;
    std::filesystem::remove_all(Dir);
}
BENCHMARK(BM_FormMouseMove200Items);

} // namespace

BENCHMARK_MAIN();
