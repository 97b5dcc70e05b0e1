// Files an attacker would hand the player, made in code: containers whose records carry
// whatever sizes and names a case needs (with checksums that pass, so the lie reaches
// the code under test), zlib bombs, and small works.
#pragma once

#include "data/pkg.h"
#include "data/pkg_internal.h"
#include "test_support.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace narvo::test {

struct TRawEntry {
    std::string Name;
    uint32_t Attributes = 0;
    std::string Stored;
    uint32_t FullSize = 0;
};

// An entry-stream container of the entries as given, every checksum right.
inline std::string StreamContainer(const std::vector<TRawEntry>& Entries,
                                   std::string_view Trailer = "EP") {
    using namespace pkg_detail;
    std::string Out(PkgHeaderSize, '\0');
    Out.replace(0, 6, "NV5PKG");
    uint32_t H = pkg_checksum(0, Out.data(), PkgMagicSize + PkgTextSize);
    for (int I = 0; I < 3; ++I) H = pkg_checksum_u32(H, 0);
    StoreBE32(reinterpret_cast<uint8_t*>(Out.data()) + 276, H);
    for (const TRawEntry& E : Entries) {
        const uint8_t Length = uint8_t(E.Name.size());
        const uint8_t Flags[4] = {uint8_t((E.Attributes & PkgAttr::Compressed) != 0),
                                  uint8_t((E.Attributes & PkgAttr::Attribute1) != 0),
                                  uint8_t((E.Attributes & PkgAttr::Extract) != 0),
                                  uint8_t((E.Attributes & PkgAttr::NoExtract) != 0)};
        uint32_t Sum = pkg_checksum(0, &Length, 1);
        Sum = pkg_checksum(Sum, E.Name.data(), E.Name.size());
        Sum = pkg_checksum(Sum, Flags, 4);
        for (uint32_t V : {0u, uint32_t(E.Stored.size()), E.FullSize, 0u})
            Sum = pkg_checksum_u32(Sum, V);
        uint8_t Fixed[24];
        StoreBE32(Fixed, Sum);
        StoreBE32(Fixed + 4, E.Attributes);
        StoreBE32(Fixed + 8, 0);
        StoreBE32(Fixed + 12, uint32_t(E.Stored.size()));
        StoreBE32(Fixed + 16, E.FullSize);
        StoreBE32(Fixed + 20, 0);
        Out += "LI";
        Out.append(reinterpret_cast<const char*>(Fixed), 4);
        Out.push_back(char(Length));
        Out += E.Name;
        Out.append(reinterpret_cast<const char*>(Fixed + 4), 20);
        Out += E.Stored;
    }
    Out += Trailer;
    return Out;
}

// A directory-layout container of stored entries.
inline std::string DirectoryContainer(const std::vector<TRawEntry>& Entries) {
    using namespace pkg_detail;
    std::string Out("NV5PKG\0\0", 8);
    Out.append(256, '\0');
    uint8_t Word[4];
    StoreLE32(Word, uint32_t(Entries.size()));
    Out.append(reinterpret_cast<const char*>(Word), 4);
    uint32_t Offset = 0;
    for (const TRawEntry& E : Entries) {
        std::string Record = E.Name;
        Record.resize(256, '\0');
        for (uint32_t V : {0u, 0u, Offset, uint32_t(E.Stored.size())}) {
            StoreLE32(Word, V);
            Record.append(reinterpret_cast<const char*>(Word), 4);
        }
        Out += Record;
        Offset += uint32_t(E.Stored.size());
    }
    for (const TRawEntry& E : Entries) Out += E.Stored;
    return Out;
}

// The zlib stream of `Size` zero bytes, made in pieces (the zeros never exist whole).
inline std::string ZerosZlib(uint64_t Size) {
    z_stream Z{};
    deflateInit(&Z, Z_BEST_COMPRESSION);
    static const std::string Zeros(1 << 20, '\0');
    std::string Out;
    char Buffer[1 << 16];
    uint64_t Left = Size;
    int Flush;
    do {
        size_t Piece = size_t(std::min<uint64_t>(Left, Zeros.size()));
        Left -= Piece;
        Flush = Left == 0 ? Z_FINISH : Z_NO_FLUSH;
        Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Zeros.data()));
        Z.avail_in = uInt(Piece);
        do {
            Z.next_out = reinterpret_cast<Bytef*>(Buffer);
            Z.avail_out = sizeof Buffer;
            deflate(&Z, Flush);
            Out.append(Buffer, sizeof Buffer - Z.avail_out);
        } while (Z.avail_out == 0);
    } while (Flush != Z_FINISH);
    deflateEnd(&Z);
    return Out;
}

inline std::string ZlibOf(std::string_view Data) {
    uLongf Size = compressBound(uLong(Data.size()));
    std::string Out(Size, '\0');
    compress2(reinterpret_cast<Bytef*>(Out.data()), &Size,
              reinterpret_cast<const Bytef*>(Data.data()), uLong(Data.size()), 1);
    Out.resize(Size);
    return Out;
}

// A small PNG whose header declares W by H pixels of 8-bit RGBA, whole and with every
// checksum right, but with a stream of zeros far too short for that picture: what a
// decoder makes of the header alone is what it will allocate.
inline std::string PngDeclaring(uint32_t W, uint32_t H) {
    using pkg_detail::StoreBE32;
    auto Chunk = [](const std::string& Type, const std::string& Data) {
        std::string Body = Type + Data;
        std::string Out(4, '\0');
        StoreBE32(reinterpret_cast<uint8_t*>(Out.data()), uint32_t(Data.size()));
        Out += Body;
        uint8_t Crc[4];
        StoreBE32(Crc, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Body.data()),
                                      uInt(Body.size()))));
        return Out.append(reinterpret_cast<const char*>(Crc), 4);
    };
    std::string Header(8, '\0');
    StoreBE32(reinterpret_cast<uint8_t*>(Header.data()), W);
    StoreBE32(reinterpret_cast<uint8_t*>(Header.data()) + 4, H);
    Header += std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", Header) +
           Chunk("IDAT", ZlibOf(std::string(1 << 16, '\0'))) + Chunk("IEND", "");
}

// Bytes that do not compress.
inline std::string Noise(size_t N) {
    std::string S(N, '\0');
    uint64_t X = 0x9E3779B97F4A7C15ull;
    for (size_t I = 0; I < N; ++I) {
        X ^= X << 13, X ^= X >> 7, X ^= X << 17;
        S[I] = char(X);
    }
    return S;
}

// A work in scenario form: a head with `Head` lines (each followed by CR LF) and the
// start page "b"/"p" with `Page` lines.
inline std::string Work(const std::vector<std::string>& Head,
                        const std::vector<std::string>& Page) {
    std::string S = "///\r\n<Head=\"Narvo\">\r\nFileType=NV5\r\nStartBook=b\r\nStartPage=p\r\n";
    for (const std::string& L : Head) S += L + "\r\n";
    S += "<Head End>\r\n<Book=\"b\">\r\n<Page=\"p\">\r\n";
    for (const std::string& L : Page) S += L + "\r\n";
    return S + "<Page End>\r\n<Book End>\r\n";
}

} // namespace narvo::test
