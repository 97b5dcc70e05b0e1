// narvo-tool soak: plays a work headless, again and again, with a reader who clicks,
// moves and presses keys at random (from a seed, so a run can be repeated), until a given
// number of commands has run. It finds what a long session would: crashes, leaks (under
// the sanitizers) and memory that grows with every play. It prints one summary line.
#include "tool_commands.h"

#include "app/rtm_main.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/mixer/mixer_probe.h"
#include "system/random.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

namespace narvo::tool {

namespace {

constexpr const char* Usage =
    "usage: narvo-tool soak [--commands N] [--seed N] [--library FILE] WORK\n"
    "Plays WORK headless in a loop with random clicks, moves and keys until N commands\n"
    "(default 100000) have run, restarting it whenever it ends, then prints\n"
    "\"soak COMMANDS PLAYS VIRTUAL-MS RSS-AFTER-WARM-UP-KB RSS-AT-END-KB\". Exit status: 0\n"
    "done, 1 the work could not be opened, 2 usage.\n";

struct TSoakOptions {
    uint64_t Commands = 100000;
    uint64_t Seed = 1;
    std::optional<std::string> Library;
    std::string Work;
};

template <typename T> bool ParseNumber(const std::string& Text, T& Value) {
    auto [Ptr, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return Ec == std::errc() && Ptr == Text.data() + Text.size();
}

bool ParseOptions(const TArgs& Args, TSoakOptions& Options) {
    for (size_t I = 0; I < Args.size(); ++I) {
        const std::string& Arg = Args[I];
        bool HasValue = I + 1 < Args.size();
        if (Arg == "--commands" && HasValue) {
            if (!ParseNumber(Args[++I], Options.Commands) || Options.Commands == 0) return false;
        } else if (Arg == "--seed" && HasValue) {
            if (!ParseNumber(Args[++I], Options.Seed)) return false;
        } else if (Arg == "--library" && HasValue) {
            Options.Library = Args[++I];
        } else if (!Arg.empty() && Arg[0] != '-' && Options.Work.empty()) {
            Options.Work = Arg;
        } else {
            return false;
        }
    }
    return !Options.Work.empty();
}

// Resident memory of this process, in KiB.
uint64_t ResidentKb() {
    std::ifstream Statm("/proc/self/statm");
    uint64_t Size = 0, Resident = 0;
    Statm >> Size >> Resident;
    return Resident * 4;
}

// A reader who does something every so often: mostly clicks and moves anywhere in the
// window (so choices, clickable items and plain clicks all happen), sometimes Space or
// Enter. Dialogs take their first button and input boxes their proposed text.
std::vector<TScriptEvent> RandomReader(TRandom& Random, int Width, int Height, uint64_t Span) {
    std::vector<TScriptEvent> Events;
    for (uint64_t Time = 300; Time < Span; Time += 150 + uint64_t(Random.Below(900))) {
        TScriptEvent Event;
        Event.Time = Time;
        int32_t Roll = Random.Below(10);
        Event.Kind = Roll < 6   ? TScriptEventKind::Click
                     : Roll < 8 ? TScriptEventKind::Move
                                : TScriptEventKind::Key;
        Event.X = Random.Below(Width);
        Event.Y = Random.Below(Height);
        Event.Key = Random.Below(2) ? Keys::Space : Keys::Enter;
        Events.push_back(Event);
    }
    return Events;
}

} // namespace

int RunSoakTool(const TArgs& Args) {
    TSoakOptions Options;
    if (!ParseOptions(Args, Options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    std::string Tool = ExtractFileDir(ExecutablePath(""));
    TPlayerStart Start;
    Start.PlayerPath = JoinPath(Tool, "narvo");
    Start.PackagePath = Options.Work;
    Start.LibraryPath = Options.Library ? *Options.Library : JoinPath(Tool, "narvort5.nvl");

    TMixerProbe Probe;
    TRandom Random;
    Random.SetSeed(Options.Seed);
    const uint64_t WarmUp = Options.Commands / 10;
    uint64_t Commands = 0, Plays = 0, VirtualMs = 0, WarmRss = 0;
    while (Commands < Options.Commands) {
        THeadlessOptions Headless;
        Headless.MediaDuration = [&Probe](const std::string& Path) { return Probe.Duration(Path); };
        // A play that waits where no random reader gets it out still ends.
        Headless.Until = 3600 * 1000;
        THeadlessPlatform Platform(Headless);
        bool Opened = false;
        RunPlayer(
            Platform, Start,
            [&](TfrmMain& Main) {
                Platform.SetScript(
                    RandomReader(Random, Headless.Width, Headless.Height, *Headless.Until));
                Main.OnCommand = [&](int32_t, const std::string&) {
                    if (++Commands == WarmUp) WarmRss = ResidentKb();
                    if (Commands >= Options.Commands) Platform.App().Terminate();
                };
            },
            [&](TfrmMain& Main) { Opened = Main.PackageOpened(); });
        if (!Opened) {
            std::fprintf(stderr, "narvo-tool soak: cannot open %s\n", Options.Work.c_str());
            return 1;
        }
        ++Plays;
        VirtualMs += Platform.Elapsed();
    }
    std::printf("soak %llu %llu %llu %llu %llu\n", static_cast<unsigned long long>(Commands),
                static_cast<unsigned long long>(Plays), static_cast<unsigned long long>(VirtualMs),
                static_cast<unsigned long long>(WarmRss),
                static_cast<unsigned long long>(ResidentKb()));
    return 0;
}

} // namespace narvo::tool
