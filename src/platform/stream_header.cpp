#include "platform/stream_header.h"

namespace narvo {

namespace {

uint32_t LittleEndian32(std::string_view Bytes, size_t At) {
    auto Byte = [&](size_t I) { return uint32_t(uint8_t(Bytes[At + I])); };
    return Byte(0) | Byte(1) << 8 | Byte(2) << 16 | Byte(3) << 24;
}

} // namespace

uint32_t VorbisSampleRate(std::string_view Head) {
    // The page header: capture pattern, version 0, the flag of a stream's first page,
    // and at byte 26 the count of segments whose lengths follow.
    constexpr size_t PageHeader = 27;
    if (Head.size() < PageHeader || Head.substr(0, 4) != "OggS" || Head[4] != 0 ||
        !(uint8_t(Head[5]) & 0x02))
        return 0;
    size_t Packet = PageHeader + uint8_t(Head[26]);
    // The identification packet: type 1, "vorbis", version 0, channels, then the rate.
    constexpr size_t RateAt = 12, PacketHead = RateAt + 4;
    if (Head.size() < Packet + PacketHead || Head.substr(Packet, 7) != "\x01vorbis" ||
        LittleEndian32(Head, Packet + 7) != 0 || Head[Packet + 11] == 0)
        return 0;
    return LittleEndian32(Head, Packet + RateAt);
}

} // namespace narvo
