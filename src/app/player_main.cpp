#include "app/player_main.h"

#include "app/rtm_main.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/sdl/sdl_platform.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace narvo {

namespace {

constexpr const char* Usage =
    "usage: narvo [--text-hook] [WORK]\n"
    "  --text-hook  also print each message on standard output as it begins, one line\n"
    "               of UTF-8 with the variables filled in and the markup as written\n";

// Messages as the reader sees them begin, for readers who follow along with their own
// tools (dictionaries, translation): one line each, flushed at once for pipes.
void PrintMessage(const std::string&, const std::string& Text) {
    std::printf("%s\n", SjisToUtf8Line(Text).c_str());
    std::fflush(stdout);
}

} // namespace

int PlayerMain(int argc, char** argv) {
    TPlayerStart Start;
    Start.PlayerPath = ExecutablePath(argv[0] ? argv[0] : "narvo");
    bool TextHook = false;
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--text-hook") == 0) {
            TextHook = true;
        } else if (argv[I][0] != '-' && !Start.PackagePath) {
            Start.PackagePath = argv[I];
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }

    TResultOr<std::unique_ptr<TPlatform>> Platform = CreateSdlPlatform();
    if (!Platform) {
        std::fprintf(stderr, "narvo: cannot open a window: %s\n",
                     Platform.Error().Message().c_str());
        return 1;
    }
    RunPlayer(**Platform, Start, [TextHook](TfrmMain& Main) {
        if (TextHook) Main.OnMessage = PrintMessage;
    });
    return 0;
}

} // namespace narvo
