// What the first bytes of a media file say about its stream, read without a decoder:
// plain byte checks, so that the probe of the headless engine can use them and a fuzz
// target can run them without an audio library.
#pragma once

#include <cstdint>
#include <string_view>

namespace narvo {

// Enough of a file's beginning for `VorbisSampleRate`: the first Ogg page with its
// largest segment table and the identification packet.
constexpr size_t StreamHeaderBytes = 27 + 255 + 30;

// The sample rate of an Ogg Vorbis file whose first page starts `Head` and carries the
// stream's identification packet, as every encoder writes it; 0 for anything else.
uint32_t VorbisSampleRate(std::string_view Head);

// True for a Standard MIDI File: its header chunk first.
inline bool IsStandardMidi(std::string_view Head) {
    return Head.substr(0, 4) == "MThd";
}

} // namespace narvo
