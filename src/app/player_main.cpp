#include "app/player_main.h"

#include "app/rtm_main.h"
#include "platform/files.h"
#include "platform/sdl/sdl_platform.h"

#include <cstdio>
#include <string>

namespace narvo {

int PlayerMain(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: narvo [WORK]\n");
        return 2;
    }
    TPlayerStart Start;
    Start.PlayerPath = ExecutablePath(argv[0] ? argv[0] : "narvo");
    if (argc == 2) Start.PackagePath = argv[1];

    TResultOr<std::unique_ptr<TPlatform>> Platform = CreateSdlPlatform();
    if (!Platform) {
        std::fprintf(stderr, "narvo: cannot open a window: %s\n",
                     Platform.Error().Message().c_str());
        return 1;
    }
    RunPlayer(**Platform, Start);
    return 0;
}

} // namespace narvo
