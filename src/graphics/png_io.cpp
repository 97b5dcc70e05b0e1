/*
 * Decodes PNG pictures with libpng from any byte source into 32-bit pixel words, and writes 32-bit
 * pictures out as 8-bit RGBA PNG files. Decoding reads through a callback that pulls bytes from
 * the caller's reader. `DecodeCore`, guarded by setjmp, turns every colour type into blue, green,
 * red and filler bytes written straight into a `TPicture`'s rows. Any libpng error longjmps back
 * to that guard, and the caller then gets an empty image. Saving converts to RGBA bytes first,
 * then encodes under its own setjmp guard, and deletes the file if writing or closing fails.
 */
#include "graphics/png_io.h"

#include "graphics/las_grf.h"
#include "system/limits.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace narvo {

namespace {

// libpng reports errors by longjmp back to `DecodeCore`; nothing with a destructor lives
// in the frames it jumps over (the read callbacks hold none, and `DecodeCore` keeps its
// objects in caller-owned storage).
struct TStreamState {
    const TPngReader* Read = nullptr;
};

// A short read or a throwing reader raises `png_error`, which ends in `ErrorCallback` and jumps
// back to the setjmp in `DecodeCore`.
void StreamCallback(png_structp Png, png_bytep Data, png_size_t Length) {
    auto* State = static_cast<TStreamState*>(png_get_io_ptr(Png));
    size_t Got = 0;
    // Exceptions must not cross libpng's C frames; a reader that throws fails the load.
    try {
        Got = (*State->Read)(Data, Length);
    } catch (...) {
        Got = 0;
    }
    if (Got != Length) png_error(Png, "truncated stream");
}

// The error handler must not return to libpng, so it jumps to the active setjmp.
void ErrorCallback(png_structp Png, png_const_charp) {
    png_longjmp(Png, 1);
}
void WarningCallback(png_structp, png_const_charp) {}

// Returns false on any libpng error. Keep this free of C++ objects with destructors.
bool DecodeCore(png_structp Png, png_infop Info, png_rw_ptr Read, TPngImage& Out,
                std::vector<png_bytep>& Rows) {
    // setjmp returns nonzero only when an error jumps back here.
    if (setjmp(png_jmpbuf(Png))) return false;

    png_byte Signature[8];
    // This reads through the same callback that was given to `png_set_read_fn`, so a short stream
    // fails the same way. `png_set_sig_bytes` then tells libpng that these 8 bytes are already
    // consumed.
    Read(Png, Signature, sizeof Signature);
    if (png_sig_cmp(Signature, 0, sizeof Signature) != 0) return false;
    png_set_sig_bytes(Png, 8);
    // `png_read_info` now rejects sides above `MaxSurfaceSide`, and chunk allocations above 64 MiB
    // (67108864 bytes).
    png_set_user_limits(Png, MaxSurfaceSide, MaxSurfaceSide);
    png_set_chunk_malloc_max(Png, 64u << 20);
    png_read_info(Png, Info);

    png_uint_32 Width = 0, Height = 0;
    int BitDepth = 0, ColourType = 0;
    png_get_IHDR(Png, Info, &Width, &Height, &BitDepth, &ColourType, nullptr, nullptr, nullptr);
    if (!CheckSurfaceSize(Width, Height)) return false;

    // Every picture ends as blue, green, red, alpha bytes: palettes and grey become
    // RGB, low depths grow to 8 bits and 16-bit samples are scaled down, a tRNS chunk
    // becomes an alpha channel, and pictures without alpha get 0xFF as filler.
    if (ColourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
    if (ColourType == PNG_COLOR_TYPE_GRAY && BitDepth < 8) png_set_expand_gray_1_2_4_to_8(Png);
    if (png_get_valid(Png, Info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(Png);
        // Each flag stays false unless its case applies. Transparency records a tRNS chunk, and
        // `AlphaChannel` records a colour type with alpha.
        Out.Transparency = true;
    }
    if (ColourType & PNG_COLOR_MASK_ALPHA) Out.AlphaChannel = true;
    if (BitDepth == 16) png_set_scale_16(Png);
    if (!(ColourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(Png);
    png_set_bgr(Png);
    png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
    // This makes `png_read_image` run every interlace pass, so the rows end up complete.
    png_set_interlace_handling(Png);
    png_read_update_info(Png, Info);
    // `png_read_image` writes this many bytes into each row pointer, so it must match the
    // picture's 4 bytes per pixel. For example, a width of 100 needs 400 bytes.
    if (png_get_rowbytes(Png, Info) != size_t(Width) * 4) return false;

    Out.Pixels = TPicture(int(Width), int(Height), 0);
    Rows.resize(Height);
    // The rows point into the picture, so libpng decodes in place. `Rows` belongs to the caller,
    // so the longjmp skips no destructor.
    for (png_uint_32 Y = 0; Y < Height; ++Y)
        Rows[Y] = reinterpret_cast<png_bytep>(Out.Pixels.Row(int(Y)));
    png_read_image(Png, Rows.data());
    png_read_end(Png, nullptr);
    return true;
}

} // namespace

bool DecodePngWith(void (*Read)(png_struct_def*, unsigned char*, size_t), void* Io,
                   TPngImage& Out) {
    Out = TPngImage{};
    png_structp Png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
    if (!Png) return false;
    png_infop Info = png_create_info_struct(Png);
    if (!Info) {
        png_destroy_read_struct(&Png, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(Png, Io, Read);
    std::vector<png_bytep> Rows;
    bool Ok = false;
    // Only C++ exceptions, such as a failed allocation, arrive here. libpng errors come back
    // through setjmp as false.
    try {
        Ok = DecodeCore(Png, Info, Read, Out, Rows);
    } catch (...) {
        Ok = false; // allocation failure of the picture
    }
    png_destroy_read_struct(&Png, &Info, nullptr);
    // This drops any partly decoded picture, so a failure always leaves `Out` empty.
    if (!Ok) Out = TPngImage{};
    return Ok;
}

bool DecodePng(const TPngReader& Read, TPngImage& Out) {
    TStreamState State{&Read};
    return DecodePngWith(StreamCallback, &State, Out);
}

bool DecodePngBytes(const void* Data, size_t Size, TPngImage& Out) {
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    size_t Pos = 0;
    return DecodePng(
        [&](void* Buffer, size_t Want) {
            // This copies at most what remains and returns 0 at the end. For example, with `Size`
            // 10, `Pos` 8 and `Want` 4, it gives 2, and `StreamCallback` then fails the load.
            size_t N = std::min(Want, Size - Pos);
            if (N) std::memcpy(Buffer, Bytes + Pos, N);
            Pos += N;
            return N;
        },
        Out);
}

namespace {

struct TWriteState {
    FILE* File = nullptr;
    std::vector<png_bytep> Rows;
};

void WriteErrorCallback(png_structp Png, png_const_charp) {
    png_longjmp(Png, 1);
}

// `WriteErrorCallback` brings any write error back to this setjmp. The row pointers live in
// `State`, outside this frame.
bool EncodeCore(png_structp Png, png_infop Info, TWriteState& State, int Width, int Height) {
    if (setjmp(png_jmpbuf(Png))) return false;
    png_init_io(Png, State.File);
    png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    png_write_image(Png, State.Rows.data());
    png_write_end(Png, nullptr);
    return true;
}

} // namespace

TResult SavePngFile(const std::string& Path, const TPicture& Picture, const uint8_t* Alpha) {
    if (Picture.Width <= 0 || Picture.Height <= 0)
        return TResult::Failure(TErrorCode::Refused, "cannot write an empty picture to " + Path);
    // Each word holds red in bits 16 to 23, green in bits 8 to 15 and blue in bits 0 to 7, and is
    // written as R, G, B, A. For example, 0x00336699 becomes 0x33, 0x66, 0x99 and 255 when there
    // is no alpha. `Alpha` has one byte per pixel with the picture's width as its stride.
    std::vector<uint8_t> Rgba(size_t(Picture.Width) * size_t(Picture.Height) * 4);
    for (int Y = 0; Y < Picture.Height; ++Y) {
        const uint32_t* Src = Picture.Row(Y);
        uint8_t* Dst = Rgba.data() + size_t(Y) * size_t(Picture.Width) * 4;
        const uint8_t* A = Alpha ? Alpha + size_t(Y) * size_t(Picture.Width) : nullptr;
        for (int X = 0; X < Picture.Width; ++X) {
            uint32_t W = Src[X];
            Dst[4 * X + 0] = uint8_t(W >> 16);
            Dst[4 * X + 1] = uint8_t(W >> 8);
            Dst[4 * X + 2] = uint8_t(W);
            Dst[4 * X + 3] = A ? A[X] : 255;
        }
    }
    TWriteState State;
    // The file is opened before libpng is set up, so an open failure can report the system's
    // reason.
    State.File = std::fopen(Path.c_str(), "wb");
    if (!State.File)
        return TResult::Failure(TErrorCode::WriteFailed,
                                "cannot create " + Path + ": " + std::strerror(errno));
    State.Rows.resize(size_t(Picture.Height));
    for (int Y = 0; Y < Picture.Height; ++Y)
        State.Rows[size_t(Y)] = Rgba.data() + size_t(Y) * size_t(Picture.Width) * 4;

    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, WriteErrorCallback,
                                              WarningCallback);
    png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
    // `EncodeCore` runs only when both structs were created.
    bool Ok = Png && Info && EncodeCore(Png, Info, State, Picture.Width, Picture.Height);
    if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
    // The close result counts, because buffered data may fail to reach the file only on close.
    // Either failure removes the partial file.
    bool Closed = std::fclose(State.File) == 0;
    if (!Ok || !Closed) {
        std::remove(Path.c_str());
        return TResult::Failure(TErrorCode::WriteFailed, "cannot write " + Path);
    }
    return TResult::Success();
}

TResult SavePngFile(const std::string& Path, const TLasGraphic& Graphic) {
    if (!Graphic.ColourPlane)
        return TResult::Failure(TErrorCode::Refused, "cannot write an empty picture to " + Path);
    // The mask plane's bytes serve as alpha, read with the colour plane's width as stride. Without
    // a mask, every pixel is written as 255.
    const uint8_t* Alpha = Graphic.MaskPlane ? Graphic.MaskPlane->Bytes.data() : nullptr;
    return SavePngFile(Path, *Graphic.ColourPlane, Alpha);
}

} // namespace narvo
