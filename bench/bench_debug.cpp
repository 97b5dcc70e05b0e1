// The debug window's cost on a work that runs: a headless replay of a tight loop (20000
// rounds of four commands in one tick) without the debug window, and with it, whose lists
// are collected after every command and whose window is painted at most once a frame
// interval while the work runs. Reported per command.
#include "app/rtm_main.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "system/icm_sub.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace narvo;

constexpr int Rounds = 20000;
constexpr int CommandsPerRound = 4;

std::string WriteLoopWork(bool Debug) {
    std::string Path = (std::filesystem::temp_directory_path() /
                        ("narvo-bench-debug-" + std::to_string(Debug) + ".nvf"))
                           .string();
    std::string Text = "///\n<Head=\"Narvo\">\nFileType=NV5\nDebugMode=" + std::to_string(Debug) +
                       "\nStartBook=b\nStartPage=p\n<Head End>\n<Book=\"b\">\n<Page=\"p\">\n"
                       "ValueCtrl.ValueVar=%n%\nValueCtrl.LeftValue=%n%\nValueCtrl.Calc=Add\n"
                       "ValueCtrl.RightValue=1\n@ValueCtrl\nif.VariableType=Value\nif.Compare=Up\n"
                       "if.Variable1=%n%\nif.Variable2=" +
                       std::to_string(Rounds) +
                       "\n@if\nMove.BookName=b\nMove.PageName=p\n@Move\n@endif\n<Page End>\n"
                       "<Book End>\n";
    std::ofstream Out(Path, std::ios::binary);
    for (const std::string& Line : TextToStringList(Text)) Out << Utf8ToSjis(Line) << "\r\n";
    return Path;
}

void BM_TightLoop(benchmark::State& State) {
    bool Debug = State.range(0) != 0;
    std::string Work = WriteLoopWork(Debug);
    for (auto _ : State) {
        THeadlessPlatform Platform;
        TPlayerStart Start;
        Start.PlayerPath = "/nonexistent/narvo";
        Start.PackagePath = Work;
        Start.LibraryPath = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";
        RunPlayer(Platform, Start);
    }
    State.SetLabel(Debug ? "with the debug window" : "without the debug window");
    State.counters["ns_per_command"] =
        benchmark::Counter(double(State.iterations()) * Rounds * CommandsPerRound,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove(Work);
}
BENCHMARK(BM_TightLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
