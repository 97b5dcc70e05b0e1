// How long media files play, found by decoding them once with the window engine's own
// library (SDL2_mixer, at the same rate), for the headless engine of replays and tests
// (an Ogg Vorbis file at that rate is timed from the length it declares, which is what
// it decodes to): a replay then ends music, loops it and waits for sounds at the virtual
// times the window would. SDL's audio subsystem is opened on its dummy driver: nothing is heard.
#pragma once

#include "platform/media.h"
#include "platform/mixer/mixer_device.h"

#include <map>
#include <memory>
#include <string>

namespace narvo {

class TMixerProbe {
public:
    TMixerProbe();
    ~TMixerProbe();
    TMixerProbe(const TMixerProbe&) = delete;
    TMixerProbe& operator=(const TMixerProbe&) = delete;

    // The file's length in ms, decoded on its first request and remembered by path.
    // Fails for a file that is missing, that the engine cannot decode, or that holds no
    // sound at all (the engine refuses those too).
    TResultOr<uint32_t> Duration(const std::string& Path);

    // Tracks longer than this are timed from their header instead of being decoded,
    // which would hold the whole track in memory.
    static constexpr double DecodeLimitSeconds = 20 * 60;

private:
    TResultOr<uint32_t> Measure(const std::string& Path);

    std::unique_ptr<TMixerDevice> Device_; // opened on the first request
    bool Tried_ = false;
    TResult OpenError_;
    std::map<std::string, TResultOr<uint32_t>> Known_;
};

} // namespace narvo
