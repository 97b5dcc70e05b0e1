/*
 * Reads BMP pictures into a TPicture and writes them back. LoadFromStream checks the 14-byte file
 * header and passes the info block and pixel bytes to DecodeDib; LoadFromDib does the same for two
 * blocks given separately. DecodeDib runs ParseInfo to fill a TDib (size, depth, compression,
 * masks, and a palette whose unfilled slots hold MissingColour), then DecodeRle or DecodeRows
 * writes top-down 0x00RRGGBB pixels, OR-ing every palette value so that one test at the end finds
 * a missing colour. On failure Picture is reset to a default TPicture. EncodeBmp and EncodeBmp32
 * write bottom-up files through BmpWithHeaders.
 */
#include "platform/bitmap.h"

#include "platform/files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace narvo {

namespace {

// Little-endian; P needs two readable bytes, e.g. bytes 0x34 0x12 give 0x1234.
uint16_t U16(const uint8_t* P) {
    return uint16_t(P[0] | (P[1] << 8));
}
uint32_t U32(const uint8_t* P) {
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
// Read as two's complement, so a stored height of 0xFFFFFFFF becomes -1, which marks top-down
// rows.
int32_t I32(const uint8_t* P) {
    return int32_t(U32(P));
}

// Values of the info header's compression field.
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiRle8 = 1;
constexpr uint32_t BiRle4 = 2;
constexpr uint32_t BiBitfields = 3;
constexpr uint32_t BiAlphaBitfields = 6;

// Marks a colour-table slot the table does not fill: a pixel that uses it makes the
// picture damaged. Real colours never set bit 24.
constexpr uint32_t MissingColour = 0x01000000;

// One colour channel of a bit-field pixel, scaled to 8 bits with rounding.
struct TChannel {
    // The channel's bits in the pixel word; ParseInfo guarantees it is non-zero.
    uint32_t Mask = 0;
    int Shift = 0;
    int Drop = 0;               // for channels wider than the table: keep the top 8 bits
    std::vector<uint8_t> Table; // value -> 8 bits, for channels of up to 12 bits

    // M must be non-zero, or countr_zero gives 32. Example: M = 0x03E0 gives Shift 5, Max 31 and 5
    // bits, so Table[V] = (V*255 + 15) / 31: 31 maps to 255 and 16 to 132.
    void Set(uint32_t M) {
        Mask = M;
        Shift = std::countr_zero(M);
        uint32_t Max = M >> Shift;
        int Bits = 32 - std::countl_zero(Max);
        Table.clear();
        Drop = 0;
        if (Bits <= 12) {
            Table.resize(size_t(Max) + 1);
            for (uint32_t V = 0; V <= Max; ++V) Table[V] = uint8_t((V * 255 + Max / 2) / Max);
        } else {
            // Too wide for a table: e.g. mask 0xFFFF0000 gives Max 0xFFFF and 16 bits, so Drop 8
            // keeps the top 8 bits, truncated rather than rounded.
            Drop = Bits - 8;
        }
    }
    // V can never exceed M >> Shift, which is Max, so the table index stays inside its Max + 1
    // entries.
    uint32_t Get(uint32_t Pixel) const {
        uint32_t V = (Pixel & Mask) >> Shift;
        return Table.empty() ? (V >> Drop) : Table[V];
    }
};

// The parsed info header; Palette holds 0x00RRGGBB colours or MissingColour, and Masks are red,
// green, blue.
struct TDib {
    uint32_t HeaderSize = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool TopDown = false;
    uint16_t BitCount = 0;
    uint32_t Compression = BiRgb;
    std::array<uint32_t, 256> Palette{};
    uint32_t Masks[3] = {};
};

TResult Damaged(const char* Why) {
    return TResult::Failure(TErrorCode::Damaged, std::string("damaged BMP: ") + Why);
}

// The accepted info header sizes; any other is refused before a field past the size is read.
bool ValidHeaderSize(uint32_t Size) {
    switch (Size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: return true;
    default: return false;
    }
}

// Reads the info header, the masks and the colour table. `Info` holds `InfoSize`
// readable bytes; the colour table must end by `PaletteEnd` (where the pixels start).
// `TotalSize` is the size of the whole picture for the plausibility checks.
TResult ParseInfo(const uint8_t* Info, size_t InfoSize, size_t PaletteEnd, uint64_t TotalSize,
                  TDib& D) {
    // Without four bytes not even the header size can be read.
    if (InfoSize < 4) return Damaged("no info header");
    D.HeaderSize = U32(Info);
    if (!ValidHeaderSize(D.HeaderSize)) return Damaged("unknown info header size");
    // Every field read below lies inside HeaderSize bytes, so this check keeps those reads inside
    // the given data.
    if (D.HeaderSize > InfoSize) return Damaged("info header cut short");
    const bool Core = D.HeaderSize == 12;
    // The second OS/2 header shares the first 40 bytes' layout but gives compression
    // codes 3 and 4 other meanings (Huffman, RLE24), which we do not decode.
    const bool Os2v2 = D.HeaderSize == 16 || D.HeaderSize == 64;
    uint16_t Planes;
    uint32_t SizeImage = 0, ColoursUsed = 0;
    int32_t XDensity = 0, YDensity = 0;
    // The core header stores 16-bit unsigned sizes and no compression field, so Compression stays
    // BiRgb and the rows are always bottom-up.
    if (Core) {
        D.Width = U16(Info + 4);
        D.Height = U16(Info + 6);
        Planes = U16(Info + 8);
        D.BitCount = U16(Info + 10);
    } else {
        D.Width = I32(Info + 4);
        D.Height = I32(Info + 8);
        Planes = U16(Info + 12);
        D.BitCount = U16(Info + 14);
        // Shorter headers end early; the fields they lack keep their defaults.
        if (D.HeaderSize >= 20) D.Compression = U32(Info + 16);
        if (D.HeaderSize >= 24) SizeImage = U32(Info + 20);
        if (D.HeaderSize >= 32) {
            XDensity = I32(Info + 24);
            YDensity = I32(Info + 28);
        }
        if (D.HeaderSize >= 36) ColoursUsed = U32(Info + 32);
    }
    if (Planes != 1) return Damaged("planes is not 1");
    if (D.Width <= 0) return Damaged("width is not positive");
    // INT32_MIN is refused because negating it would overflow.
    if (D.Height == 0 || D.Height == INT32_MIN) return Damaged("bad height");
    if (D.Height < 0) {
        D.TopDown = true;
        D.Height = -D.Height;
    }
    // Checked before any buffer is sized from width and height.
    if (TResult Fits = CheckSurfaceSize(D.Width, D.Height); !Fits) return Fits;
    switch (D.BitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return Damaged("unsupported bits per pixel");
    }
    switch (D.Compression) {
    case BiRgb: break;
    case BiRle8:
        if (D.BitCount != 8) return Damaged("RLE8 needs 8 bits per pixel");
        break;
    case BiRle4:
        if (D.BitCount != 4) return Damaged("RLE4 needs 4 bits per pixel");
        break;
    case BiBitfields:
    case BiAlphaBitfields:
        // Bit fields are accepted only for 16 or 32 bits and never with the second OS/2 header.
        if (Os2v2 || (D.BitCount != 16 && D.BitCount != 32))
            return Damaged("unsupported compression");
        break;
    default: return Damaged("unsupported compression");
    }
    if ((D.Compression == BiRle8 || D.Compression == BiRle4) && D.TopDown)
        return Damaged("compressed rows cannot run top-down");
    // Fields that claim more data than there is, or pixels thousands of times wider
    // than tall, come from broken writers; such files are not trusted further.
    if (SizeImage > TotalSize) return Damaged("image size larger than the file");
    // The products are taken in 64 bits so 1000 times a large density cannot overflow.
    if (XDensity > 0 && YDensity > 0 &&
        (int64_t(XDensity) > 1000 * int64_t(YDensity) ||
         int64_t(YDensity) > 1000 * int64_t(XDensity)))
        return Damaged("absurd pixel density");

    // The colour table normally starts right after the info header.
    size_t PaletteStart = D.HeaderSize;
    if (D.Compression == BiBitfields || D.Compression == BiAlphaBitfields) {
        // Headers of 52 bytes or more hold the red, green and blue masks at offset 40; a fourth,
        // alpha mask is not read.
        if (D.HeaderSize >= 52) {
            for (int I = 0; I < 3; ++I) D.Masks[I] = U32(Info + 40 + 4 * I);
        } else {
            // After a 40-byte header the masks follow it.
            size_t MaskBytes = D.Compression == BiAlphaBitfields ? 16 : 12;
            if (InfoSize < PaletteStart + MaskBytes) return Damaged("bit-field masks cut short");
            for (int I = 0; I < 3; ++I) D.Masks[I] = U32(Info + PaletteStart + 4 * I);
            PaletteStart += MaskBytes;
        }
        // Each mask must be non-zero and disjoint from the others, which is what TChannel::Set
        // needs.
        if (!D.Masks[0] || !D.Masks[1] || !D.Masks[2]) return Damaged("empty bit-field mask");
        if ((D.Masks[0] & D.Masks[1]) || (D.Masks[0] & D.Masks[2]) || (D.Masks[1] & D.Masks[2]))
            return Damaged("overlapping bit-field masks");
        if (D.BitCount == 16 && ((D.Masks[0] | D.Masks[1] | D.Masks[2]) >> 16))
            return Damaged("bit-field mask wider than the pixel");
    } else if (D.BitCount == 16) {
        // Default layouts without masks: 5-5-5 for 16 bits and 8-8-8 for 32 bits, which DecodeRows
        // recognises as Plain32.
        D.Masks[0] = 0x7C00, D.Masks[1] = 0x03E0, D.Masks[2] = 0x001F;
    } else if (D.BitCount == 32) {
        D.Masks[0] = 0xFF0000, D.Masks[1] = 0x00FF00, D.Masks[2] = 0x0000FF;
    }

    // All 256 slots start as missing; the table then fills only a prefix.
    D.Palette.fill(MissingColour);
    if (D.BitCount <= 8) {
        const size_t EntrySize = Core ? 3 : 4;
        const size_t Available = InfoSize > PaletteStart ? InfoSize - PaletteStart : 0;
        // The declared count when given, otherwise 2^bits: 8 bits with ColoursUsed 0 gives 256.
        uint64_t Count = (!Core && ColoursUsed) ? ColoursUsed : (uint64_t(1) << D.BitCount);
        // Only an explicitly declared count must fit in the info bytes; the default count may be
        // cut short.
        if (!Core && ColoursUsed && Count * EntrySize > Available)
            return Damaged("colour table larger than the file");
        // A table may be shorter than the full 2^bits (the pixels then must not use the
        // missing entries) or longer (the rest is ignored).
        const size_t Limit = std::min(PaletteEnd, InfoSize);
        // Bounded by the pixel offset and the data given. Example: 40-byte header and pixels at
        // file offset 118 give PaletteEnd 104 and Room (104 - 40) / 4 = 16, so an 8-bit picture
        // gets 16 colours and any index from 16 up is damage.
        size_t Room = Limit > PaletteStart ? (Limit - PaletteStart) / EntrySize : 0;
        size_t Entries = size_t(std::min<uint64_t>({Count, Room, 256}));
        // Also guarantees Palette[0] is a real colour, which DecodeRle uses as background.
        if (Entries == 0) return Damaged("no colour table");
        const uint8_t* P = Info + PaletteStart;
        // Entries are stored blue, green, red; the fourth byte of 4-byte entries is ignored.
        for (size_t I = 0; I < Entries; ++I, P += EntrySize)
            D.Palette[I] = (uint32_t(P[2]) << 16) | (uint32_t(P[1]) << 8) | P[0];
    }
    return TResult::Success();
}

// Uncompressed rows.
TResult DecodeRows(const TDib& D, const uint8_t* Bits, size_t BitsSize, TPicture& Out) {
    // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 = 8 words, 32 bytes.
    const uint64_t Stride = ((uint64_t(D.Width) * D.BitCount + 31) / 32) * 4;
    // In 64 bits, and checked before the picture is allocated.
    if (Stride * uint64_t(D.Height) > BitsSize) return Damaged("pixel data cut short");
    Out = TPicture(D.Width, D.Height);
    const int W = D.Width;
    // OR of every palette value used; bit 24 ends up set only if some pixel used a missing slot.
    uint32_t Missing = 0;
    TChannel Channel[3];
    // The standard 32-bit layout skips the channel tables.
    bool Plain32 =
        D.BitCount == 32 && D.Masks[0] == 0xFF0000 && D.Masks[1] == 0xFF00 && D.Masks[2] == 0xFF;
    if (D.BitCount == 16 || (D.BitCount == 32 && !Plain32))
        for (int I = 0; I < 3; ++I) Channel[I].Set(D.Masks[I]);
    const uint32_t* Pal = D.Palette.data();
    for (int R = 0; R < D.Height; ++R) {
        const uint8_t* S = Bits + Stride * uint64_t(R);
        // Bottom-up files store the lowest row first.
        uint32_t* Dst = Out.Row(D.TopDown ? R : D.Height - 1 - R);
        switch (D.BitCount) {
        case 1:
            // The most significant bit is the leftmost pixel.
            for (int X = 0; X < W; ++X) Missing |= Dst[X] = Pal[(S[X >> 3] >> (7 - (X & 7))) & 1];
            break;
        case 2:
            for (int X = 0; X < W; ++X)
                Missing |= Dst[X] = Pal[(S[X >> 2] >> (6 - 2 * (X & 3))) & 3];
            break;
        case 4:
            // The high nibble is the left pixel.
            for (int X = 0; X < W; ++X)
                Missing |= Dst[X] = Pal[(S[X >> 1] >> ((X & 1) ? 0 : 4)) & 15];
            break;
        case 8:
            for (int X = 0; X < W; ++X) Missing |= Dst[X] = Pal[S[X]];
            break;
        case 16:
            for (int X = 0; X < W; ++X, S += 2) {
                uint32_t V = U16(S);
                // Bit-field pixels use no palette, so they cannot hit a missing colour.
                Dst[X] = (Channel[0].Get(V) << 16) | (Channel[1].Get(V) << 8) | Channel[2].Get(V);
            }
            break;
        case 24:
            for (int X = 0; X < W; ++X, S += 3)
                Dst[X] = (uint32_t(S[2]) << 16) | (uint32_t(S[1]) << 8) | S[0];
            break;
        case 32:
            if (Plain32) {
                // The low three bytes of the little-endian word are blue, green and red; the top
                // byte is dropped.
                for (int X = 0; X < W; ++X, S += 4) Dst[X] = U32(S) & 0x00FFFFFF;
            } else {
                for (int X = 0; X < W; ++X, S += 4) {
                    uint32_t V = U32(S);
                    Dst[X] =
                        (Channel[0].Get(V) << 16) | (Channel[1].Get(V) << 8) | Channel[2].Get(V);
                }
            }
            break;
        }
    }
    // One test after all rows instead of one per pixel; the caller resets Out.
    if (Missing & MissingColour) return Damaged("pixel uses a colour the table lacks");
    return TResult::Success();
}

// RLE8 and RLE4. Pixels the stream skips (by a delta, an early end of line or of the
// picture) keep the first colour of the table. Runs that would leave their row, deltas
// that leave the picture and data that ends before the picture does are damage.
TResult DecodeRle(const TDib& D, const uint8_t* Bits, size_t BitsSize, TPicture& Out) {
    const bool Four = D.Compression == BiRle4;
    const int W = D.Width, H = D.Height;
    const uint32_t* Pal = D.Palette.data();
    // The background is the first colour with bit 24 cleared, so skipped pixels never count as
    // missing.
    Out = TPicture(W, H, Pal[0] & 0x00FFFFFF);
    uint32_t Missing = 0;
    size_t P = 0;
    // Rows are counted from the bottom because top-down RLE was refused in ParseInfo.
    int X = 0, Y = 0; // Y counts rows from the bottom
    for (;;) {
        // P never passes BitsSize, so this subtraction cannot wrap.
        if (BitsSize - P < 2) {
            if (Y >= H) break; // every row written; the end mark alone is missing
            Out = TPicture();
            return Damaged("compressed data ends before the picture");
        }
        // A non-zero Count is a run of Count pixels in colour Value; zero is an escape whose code
        // is Value.
        const uint8_t Count = Bits[P], Value = Bits[P + 1];
        P += 2;
        if (Count > 0) {
            // Count is promoted to int; X never exceeds W, so W - X is never negative.
            if (Y >= H || Count > W - X) {
                Out = TPicture();
                return Damaged("run leaves the picture");
            }
            uint32_t* Dst = Out.Row(H - 1 - Y) + X;
            if (Four) {
                // RLE4 runs alternate the two nibbles: Count 5 and Value 0x12 give colours 1, 2,
                // 1, 2, 1.
                uint32_t C[2] = {Pal[Value >> 4], Pal[Value & 15]};
                for (int I = 0; I < Count; ++I) Missing |= Dst[I] = C[I & 1];
            } else {
                uint32_t C = Pal[Value];
                // One OR suffices since every pixel of the run has this colour.
                Missing |= C;
                std::fill(Dst, Dst + Count, C);
            }
            X += Count;
            continue;
        }
        if (Value == 0) { // end of line
            X = 0;
            ++Y;
        } else if (Value == 1) { // end of picture
            break;
        } else if (Value == 2) { // delta
            if (BitsSize - P < 2) {
                Out = TPicture();
                return Damaged("delta cut short");
            }
            // Moves right and up; landing exactly on W or H is allowed, and any later run there is
            // refused.
            X += Bits[P];
            Y += Bits[P + 1];
            P += 2;
            if (X > W || Y > H) {
                Out = TPicture();
                return Damaged("delta leaves the picture");
            }
        } else { // absolute run of Value pixels, padded to a 16-bit boundary
            // RLE4 packs two pixels per byte: Value 5 takes 3 bytes, padded to 4.
            size_t Bytes = Four ? (size_t(Value) + 1) / 2 : Value;
            size_t Padded = (Bytes + 1) & ~size_t(1);
            // Only the pixel bytes must be present; the padding may be missing at the end of the
            // data.
            if (Y >= H || Value > W - X || BitsSize - P < Bytes) {
                Out = TPicture();
                return Damaged("literal run leaves the picture or the data");
            }
            uint32_t* Dst = Out.Row(H - 1 - Y) + X;
            const uint8_t* S = Bits + P;
            if (Four)
                for (int I = 0; I < Value; ++I)
                    Missing |= Dst[I] = Pal[(S[I >> 1] >> ((I & 1) ? 0 : 4)) & 15];
            else
                for (int I = 0; I < Value; ++I) Missing |= Dst[I] = Pal[S[I]];
            X += Value;
            // Capped so a missing pad byte at the end cannot move P past BitsSize.
            P += std::min(Padded, BitsSize - P);
        }
    }
    if (Missing & MissingColour) {
        Out = TPicture();
        return Damaged("pixel uses a colour the table lacks");
    }
    return TResult::Success();
}

TResult DecodeDib(const uint8_t* Info, size_t InfoSize, size_t PaletteEnd, const uint8_t* Bits,
                  size_t BitsSize, uint64_t TotalSize, TPicture& Out) {
    TDib D;
    if (TResult R = ParseInfo(Info, InfoSize, PaletteEnd, TotalSize, D); !R) return R;
    TResult R = (D.Compression == BiRle8 || D.Compression == BiRle4)
                    ? DecodeRle(D, Bits, BitsSize, Out)
                    : DecodeRows(D, Bits, BitsSize, Out);
    // DecodeRows returns after allocating when a colour is missing, so the picture is reset here.
    if (!R) Out = TPicture();
    return R;
}

// Little-endian, low byte first.
void Put16(std::string& S, uint32_t V) {
    S.push_back(char(V & 0xFF));
    S.push_back(char((V >> 8) & 0xFF));
}
void Put32(std::string& S, uint32_t V) {
    Put16(S, V & 0xFFFF);
    Put16(S, V >> 16);
}

} // namespace

TResult TBitmap::LoadFromStream(const void* Data, size_t Size) {
    Picture = TPicture();
    const uint8_t* B = static_cast<const uint8_t*>(Data);
    // Needs the 14-byte file header plus the smallest, 12-byte, info header.
    if (!B || Size < 14 + 12 || B[0] != 'B' || B[1] != 'M')
        return TResult::Failure(TErrorCode::Unsupported, "not a BMP picture");
    uint32_t FileSize = U32(B + 2);
    uint32_t Offset = U32(B + 10);
    // A file shorter than its header says was cut off.
    if (FileSize > Size) return Damaged("file shorter than its header says");
    // The pixels must start after the smallest headers and inside the data.
    if (Offset < 14 + 12 || Offset > Size) return Damaged("pixel offset outside the file");
    // The info block runs to the end of the data, but its colour table is bounded by the pixel
    // offset.
    return DecodeDib(B + 14, Size - 14, Offset - 14, B + Offset, Size - Offset, Size, Picture);
}

TResult TBitmap::LoadFromFile(const std::string& Path) {
    TResultOr<std::string> Bytes = ReadWholeFile(Path);
    if (!Bytes) {
        Picture = TPicture();
        return TResult::Failure(TErrorCode::Unreadable, "cannot read " + Path);
    }
    return LoadFromStream(Bytes->data(), Bytes->size());
}

// Here the colour table may run to the end of the info block, and the total size is both blocks.
TResult TBitmap::LoadFromDib(const void* Info, size_t InfoSize, const void* Bits, size_t BitsSize) {
    Picture = TPicture();
    if (!Info || !Bits) return TResult::Failure(TErrorCode::NotFound, "no picture");
    return DecodeDib(static_cast<const uint8_t*>(Info), InfoSize, InfoSize,
                     static_cast<const uint8_t*>(Bits), BitsSize, uint64_t(InfoSize) + BitsSize,
                     Picture);
}

namespace {

// A bottom-up uncompressed BMP's file and info headers, followed by ImageSize zero bytes
// for the rows.
std::string BmpWithHeaders(uint32_t W, uint32_t H, uint16_t Bits, uint32_t ImageSize) {
    // The 14-byte file header and 40-byte info header make 54 bytes, so the pixels start at offset
    // 54. The height is positive, so the rows run bottom-up; densities and colour counts are zero.
    std::string S;
    S.reserve(54 + ImageSize);
    S += "BM";
    Put32(S, 54 + ImageSize);
    Put32(S, 0);
    Put32(S, 54);
    Put32(S, 40);
    Put32(S, W);
    Put32(S, H);
    Put16(S, 1);
    Put16(S, Bits);
    Put32(S, BiRgb);
    Put32(S, ImageSize);
    Put32(S, 0);
    Put32(S, 0);
    Put32(S, 0);
    Put32(S, 0);
    S.resize(S.size() + ImageSize, '\0');
    return S;
}

} // namespace

std::string EncodeBmp(const TPicture& Picture) {
    const uint32_t W = uint32_t(Picture.Width), H = uint32_t(Picture.Height);
    // Rows padded to 4 bytes: width 3 gives 9 bytes, rounded to 12.
    const uint32_t Stride = (W * 3 + 3) & ~3u;
    const uint32_t ImageSize = Stride * H;
    std::string S = BmpWithHeaders(W, H, 24, ImageSize);
    const size_t RowStart = S.size() - ImageSize;
    for (uint32_t Y = 0; Y < H; ++Y) {
        // File row Y holds picture row H - 1 - Y.
        const uint32_t* Src = Picture.Row(int(H - 1 - Y));
        uint8_t* D = reinterpret_cast<uint8_t*>(S.data()) + RowStart + size_t(Y) * Stride;
        for (uint32_t X = 0; X < W; ++X, D += 3) {
            // Bytes in blue, green, red order.
            D[0] = uint8_t(Src[X]);
            D[1] = uint8_t(Src[X] >> 8);
            D[2] = uint8_t(Src[X] >> 16);
        }
    }
    return S;
}

std::string EncodeBmp32(const TPicture& Picture) {
    const uint32_t W = uint32_t(Picture.Width), H = uint32_t(Picture.Height);
    // Four-byte pixels need no row padding.
    const uint32_t ImageSize = W * 4 * H;
    std::string S = BmpWithHeaders(W, H, 32, ImageSize);
    const size_t RowStart = S.size() - ImageSize;
    for (uint32_t Y = 0; Y < H; ++Y) {
        const uint32_t* Src = Picture.Row(int(H - 1 - Y));
        uint8_t* D = reinterpret_cast<uint8_t*>(S.data()) + RowStart + size_t(Y) * W * 4;
        for (uint32_t X = 0; X < W; ++X, D += 4) {
            D[0] = uint8_t(Src[X]);
            D[1] = uint8_t(Src[X] >> 8);
            D[2] = uint8_t(Src[X] >> 16);
            // The top byte of the word is written as zero.
            D[3] = 0;
        }
    }
    return S;
}

// Writes the 24-bit form.
TResult SaveBmpFile(const std::string& Path, const TPicture& Picture) {
    return AtomicWriteFile(Path, EncodeBmp(Picture));
}

} // namespace narvo
