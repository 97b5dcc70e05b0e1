// The media probe's look at a file's first bytes: any bytes, never a read past them, and
// a rate only for what begins as an Ogg page.
#include "platform/stream_header.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view Head(reinterpret_cast<const char*>(Data), Size);
    if (narvo::VorbisSampleRate(Head) != 0 && Head.substr(0, 4) != "OggS") std::abort();
    return 0;
}
