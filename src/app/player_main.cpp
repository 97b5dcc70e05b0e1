/*
 * Turns the command line into a TPlayerStart, opens the SDL platform and hands both to RunPlayer,
 * which plays the work. Arguments are read left to right: help prints the usage and exits with 0
 * at once, while an unknown option or a second work name prints it on standard error and exits
 * with 2. With --text-hook, the callback given to RunPlayer attaches PrintMessage to the main
 * window it receives.
 */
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

// The options, and the work played when none is named (beside the player, with its
// name and the extension ".nvp").
std::string Usage(const std::string& DefaultWork) {
    return "usage: narvo [--text-hook] [--display-mode-switch] [--help] [WORK]\n"
           "Plays WORK, a package (.nvp) or a scenario file that begins with \"///\"; without\n"
           "WORK it plays " +
           DefaultWork +
           "\n"
           "  --text-hook            also print each message on standard output as it begins,\n"
           "                         one line of UTF-8 with the variables filled in and the\n"
           "                         markup as written\n"
           "  --display-mode-switch  for full screen, switch the display to the work's size\n"
           "                         (given back on exit) instead of scaling the picture over\n"
           "                         the desktop\n"
           "  --help                 print this text\n"
           "Alt+Enter or F11 switches between the window and full screen.\n";
}

// Messages as the reader sees them begin, for readers who follow along with their own
// tools (dictionaries, translation): one line each, flushed at once for pipes.
void PrintMessage(const std::string&, const std::string& Text) {
    // The first argument is ignored; the message is converted by SjisToUtf8Line, and the flush
    // lets a reader on the other end of a pipe see each line as soon as it begins.
    std::printf("%s\n", SjisToUtf8Line(Text).c_str());
    std::fflush(stdout);
}

} // namespace

int PlayerMain(int argc, char** argv) {
    TPlayerStart Start;
    // argv[0] can be null when the program is started with no arguments at all, so a fixed name
    // stands in for ExecutablePath.
    Start.PlayerPath = ExecutablePath(argv[0] ? argv[0] : "narvo");
    bool TextHook = false;
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--text-hook") == 0) {
            TextHook = true;
        } else if (std::strcmp(argv[I], "--display-mode-switch") == 0) {
            Start.DisplayModeSwitch = true;
        } else if (std::strcmp(argv[I], "--help") == 0 || std::strcmp(argv[I], "-h") == 0) {
            // The default work shown in the usage is the player's own path with its extension
            // changed to ".nvp".
            std::fputs(Usage(ChangeFileExt(Start.PlayerPath, ".nvp")).c_str(), stdout);
            return 0;
        } else if (argv[I][0] != '-' && !Start.PackagePath) {
            Start.PackagePath = argv[I];
        } else {
            std::fputs(Usage(ChangeFileExt(Start.PlayerPath, ".nvp")).c_str(), stderr);
            return 2;
        }
    }

    TResultOr<std::unique_ptr<TPlatform>> Platform = CreateSdlPlatform();
    if (!Platform) {
        std::fprintf(stderr, "narvo: cannot open a window: %s\n",
                     Platform.Error().Message().c_str());
        // Without a platform nothing can be played, so the exit code 1 sets this failure apart
        // from a bad command line (2).
        return 1;
    }
    RunPlayer(**Platform, Start, [TextHook](TfrmMain& Main) {
        if (TextHook) Main.OnMessage = PrintMessage;
    });
    return 0;
}

} // namespace narvo
