// Writing containers in the entry-stream layout: header and mask, entries written
// through an optional deflater and the mask, the record's fixed fields filled in when
// the entry ends, and the end mark.
//
// Every write is checked; `pkg_finish` answers whether the whole container reached the
// file. With `PkgWriter::Atomic` the bytes go to a temporary file that replaces the
// target only then, so an interrupted save never destroys the previous one.
#include "data/pkg.h"
#include "data/pkg_internal.h"
#include "platform/files.h"

#include <zlib.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <random>

namespace narvo {

using namespace pkg_detail;

namespace {

// An input file of at most `MaxBytes`, and regular: a device such as /dev/zero would be
// copied without end.
FILE* OpenInput(const std::string& Path, uint64_t MaxBytes) {
    // The size is taken from fstat on the opened handle, so the limit applies to the file actually
    // being read; on any refusal the handle is closed here and the caller only sees null.
    FILE* In = std::fopen(Path.c_str(), "rb");
    if (!In) return nullptr;
    struct stat St;
    if (fstat(fileno(In), &St) != 0 || !S_ISREG(St.st_mode) || uint64_t(St.st_size) > MaxBytes) {
        std::fclose(In);
        return nullptr;
    }
    return In;
}

// The mask scratch buffer is the same size as the deflate output, so one full output buffer is
// masked and written in a single run.
constexpr size_t OutputBufferSize = 64 * 1024;
constexpr size_t CopyPieceSize = 64 * 1024;
// The reader accepts the container start at a "+" preceded by more than 200 dashes, so 255 leaves
// room to spare.
constexpr size_t StubDashes = 255;

} // namespace

struct PkgDeflater {
    z_stream Stream{};
    bool Initialised = false;
    uint8_t Output[OutputBufferSize];
    uint8_t Masked[OutputBufferSize];

    ~PkgDeflater() {
        if (Initialised) deflateEnd(&Stream);
    }
};

PkgWriter::PkgWriter() = default;
PkgWriter::~PkgWriter() {
    // An unfinished container is left without its end mark (or, written atomically,
    // not at all), so it can never be mistaken for a complete one.
    if (File && !AtomicOut) std::fclose(File);
    File = nullptr;
}

namespace {

void CloseOutput(PkgWriter& W) {
    if (W.AtomicOut) {
        W.AtomicOut->Abort();
        W.AtomicOut.reset();
    } else if (W.File) {
        std::fclose(W.File);
    }
    W.File = nullptr;
}

// The gate is process-wide and consulted before every write and again before an atomic commit; a
// gate that answers false fails the write as if the disk had refused it.
TPkgWriteGate WriteGate = nullptr;

// `Failed` is sticky: once any write fails, every later result reports failure until the output is
// opened again.
void Put(PkgWriter& W, const void* Data, size_t N) {
    if (N == 0) return;
    if ((WriteGate && !WriteGate()) || std::fwrite(Data, 1, N, W.File) != N) W.Failed = true;
}

// Any previous output is closed or abandoned first, and the failure and entry state are reset, so
// a writer can be reused for a new file.
bool OpenOutput(PkgWriter& W, const std::string& Path, const char* Mode) {
    CloseOutput(W);
    W.Failed = false;
    W.InEntry = false;
    if (W.Atomic) {
        W.AtomicOut = std::make_unique<TAtomicFile>();
        if (!W.AtomicOut->Open(Path)) {
            W.AtomicOut.reset();
            return false;
        }
        W.File = W.AtomicOut->Stream();
    } else {
        W.File = std::fopen(Path.c_str(), Mode);
    }
    return W.File != nullptr;
}

// A fresh mask for each container, seeded from the random device and the clock.
void MakeMask(uint8_t* Mask) {
    std::random_device Device;
    auto Now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq Seed{Device(), Device(), uint32_t(Now), uint32_t(Now >> 32)};
    std::mt19937 Generator(Seed);
    for (size_t I = 0; I < PkgMaskSize; ++I) Mask[I] = uint8_t(Generator());
}

// Count is forced to 0 because a zero count is what makes the reader take the entry-stream layout.
// The checksum covers magic, text, count, flags and value in the same order the reader recomputes
// it. Count is little-endian while flags, value and checksum are big-endian, matching the reader's
// loads.
bool WriteHeader(PkgWriter& W) {
    MakeMask(W.Mask);
    W.MaskKnown = true;
    W.Header.Count = 0;
    uint32_t H = pkg_checksum(0, W.Header.Magic, PkgMagicSize);
    H = pkg_checksum(H, W.Header.Text, PkgTextSize);
    H = pkg_checksum_u32(H, W.Header.Count);
    H = pkg_checksum_u32(H, W.Header.Flags);
    H = pkg_checksum_u32(H, W.Header.Value);
    W.Header.Checksum = H;

    uint8_t Bytes[PkgHeaderSize];
    std::memcpy(Bytes, W.Header.Magic, PkgMagicSize);
    std::memcpy(Bytes + 8, W.Header.Text, PkgTextSize);
    StoreLE32(Bytes + 264, W.Header.Count);
    StoreBE32(Bytes + 268, W.Header.Flags);
    StoreBE32(Bytes + 272, W.Header.Value);
    StoreBE32(Bytes + 276, W.Header.Checksum);
    std::memcpy(Bytes + 280, W.Mask, PkgMaskSize);
    Put(W, Bytes, sizeof Bytes);
    return !W.Failed;
}

// The stored-write path: data checksum over the bytes before masking, then the mask.
void WriteStored(PkgWriter& W, const uint8_t* Data, size_t N) {
    // The checksum runs over the bytes as given, before masking. On the compressed path those
    // bytes are the deflated stream, not the caller's data.
    W.DataChecksum = pkg_checksum(W.DataChecksum, Data, N);
    if (!W.Masked) {
        Put(W, Data, N);
    } else {
        if (!W.Deflater) W.Deflater = std::make_unique<PkgDeflater>();
        uint8_t* Scratch = W.Deflater->Masked;
        size_t Done = 0;
        // The mask position is offset by the bytes already done, so a 150 KiB write masks as one
        // continuous run across its three pieces.
        while (Done < N) {
            size_t Run = std::min(N - Done, OutputBufferSize);
            CopyMasked(Scratch, Data + Done, Run, W.Mask, W.MaskPos + uint32_t(Done));
            Put(W, Scratch, Run);
            Done += Run;
        }
    }
    // `MaskPos` advances for unmasked data too, and `pkg_end_entry` does not depend on it.
    W.MaskPos += uint32_t(N);
}

// Runs the deflater over the pending input; writes every full output buffer and, when
// finishing, the last partial one.
bool Deflate(PkgWriter& W, int Flush) {
    PkgDeflater& D = *W.Deflater;
    z_stream& Z = D.Stream;
    for (;;) {
        // The loop keeps calling deflate while output buffers fill. Only a stream error is treated
        // as fatal here.
        int Result = deflate(&Z, Flush);
        if (Result == Z_STREAM_ERROR) {
            W.DeflateState = 0;
            return false;
        }
        // A full buffer is written before the finish test, so a finishing stream that fills the
        // buffer gets another deflate call. For example, a 150 KiB deflated stream goes out as two
        // full 64 KiB buffers here and a final 22 KiB below.
        if (Z.avail_out == 0) {
            WriteStored(W, D.Output, OutputBufferSize);
            Z.next_out = D.Output;
            Z.avail_out = OutputBufferSize;
            continue;
        }
        if (Flush == Z_FINISH) {
            if (Result != Z_STREAM_END) continue;
            WriteStored(W, D.Output, OutputBufferSize - Z.avail_out);
            Z.next_out = D.Output;
            Z.avail_out = OutputBufferSize;
            return true;
        }
        // Without finishing, the work is done once deflate has taken all the input; output may
        // still be held in the buffer for the next call.
        if (Z.avail_in == 0) return true;
    }
}

// These are the same bits the reader tests when decoding an entry record.
uint32_t AttributeWord(const PkgWriter& W) {
    uint32_t A = 0;
    if (W.Compressed) A |= PkgAttr::Compressed;
    if (W.Attribute1) A |= PkgAttr::Attribute1;
    if (W.Extract) A |= PkgAttr::Extract;
    if (W.NoExtract) A |= PkgAttr::NoExtract;
    if (W.Masked) A |= PkgAttr::Masked;
    return A;
}

} // namespace

void pkg_set_write_gate(TPkgWriteGate Gate) {
    WriteGate = Gate;
}

// In `DeflateState`, 1 means idle, 2 means inside a compressed entry and 0 means a deflate
// failure. The entry checks in `pkg_write` and `pkg_end_entry` test for 2.
void pkg_writer_init(PkgWriter& Writer) {
    CloseOutput(Writer);
    Writer.EntryStart = Writer.DataStart = 0;
    Writer.Header = PkgHeader{};
    std::memset(Writer.Mask, 0, sizeof Writer.Mask);
    std::memset(Writer.Name, 0, sizeof Writer.Name);
    Writer.NameLength = 0;
    Writer.Compressed = Writer.Attribute1 = Writer.Extract = Writer.NoExtract = Writer.Masked = 0;
    Writer.Value = 0;
    Writer.StoredSize = Writer.FullSize = Writer.DataChecksum = Writer.MaskPos = 0;
    Writer.DeflateState = 1;
    Writer.MaskKnown = true;
    Writer.InEntry = false;
    Writer.Failed = false;
}

bool pkg_writer_magic(PkgWriter& Writer, const char* Magic) {
    // The whole header is reset, so text, flags or value set before this call are cleared. A magic
    // shorter than the field is zero-padded, and one of exactly the field's size is stored without
    // a terminator.
    Writer.Header = PkgHeader{};
    size_t Length = std::strlen(Magic);
    if (Length > PkgMagicSize) return false;
    std::memcpy(Writer.Header.Magic, Magic, Length);
    return true;
}

bool pkg_create(PkgWriter& Writer, const std::string& Path) {
    if (!OpenOutput(Writer, Path, "wb")) return false;
    // If the header fails, the output is closed or abandoned at once, so no headerless container
    // is left open.
    if (WriteHeader(Writer)) return true;
    CloseOutput(Writer);
    return false;
}

bool pkg_create_with_stub(PkgWriter& Writer, const std::string& Path,
                          const std::string& ExecutablePath) {
    FILE* Exe = OpenInput(ExecutablePath, MaxStubBytes);
    if (!Exe) return false;
    if (!OpenOutput(Writer, Path, "wb")) {
        std::fclose(Exe);
        return false;
    }
    auto Piece = std::make_unique<uint8_t[]>(CopyPieceSize);
    size_t Got;
    // A read error on the executable marks the writer failed, but the separator is still written.
    // Nothing is committed, because of the `Failed` test before the header.
    while ((Got = std::fread(Piece.get(), 1, CopyPieceSize, Exe)) > 0)
        Put(Writer, Piece.get(), Got);
    if (std::ferror(Exe)) Writer.Failed = true;
    std::fclose(Exe);
    char Separator[StubDashes + 1];
    std::memset(Separator, '-', StubDashes);
    Separator[StubDashes] = '+';
    Put(Writer, Separator, sizeof Separator);
    if (!Writer.Failed && WriteHeader(Writer)) return true;
    CloseOutput(Writer);
    return false;
}

bool pkg_append(PkgWriter& Writer, const std::string& Path) {
    // The whole container is read first: only an entry stream (the layout this writer
    // makes) whose every record is sound and whose end mark is its last two bytes takes
    // more entries. Anything else that merely ends in "EP" (a text file, a directory
    // layout whose last entry's data ends so) would be ruined by what follows.
    {
        // `Check` lives only in this block, so its handle is closed before the file is reopened
        // below. `pkg_open` fails on an entry stream with no entries, so the last entry exists.
        // For example, a last entry with data at 1000 and 50 bytes passes only when the file is
        // exactly 1052 bytes long.
        PkgReader Check;
        if (!pkg_open(Path, Check) || Check.Header.Count != 0) return false;
        const PkgEntry& Last = *pkg_entry(Check, Check.Count - 1);
        if (Last.DataPos + Last.StoredSize + 2 != Check.FileSize) return false;
    }
    // The end mark is checked again on the handle that will be used.
    FILE* Old = std::fopen(Path.c_str(), Writer.Atomic ? "rb" : "r+b");
    if (!Old) return false;
    char Mark[2];
    off_t Size = -1;
    if (fseeko(Old, -2, SEEK_END) != 0 || std::fread(Mark, 1, 2, Old) != 2 || Mark[0] != 'E' ||
        Mark[1] != 'P' || (Size = ftello(Old)) < 2) {
        std::fclose(Old);
        return false;
    }
    // The old container's mask is not read back, so masked entries are refused after an append
    // (see `MaskKnown`).
    std::memset(Writer.Mask, 0, sizeof Writer.Mask);
    if (!Writer.Atomic) {
        CloseOutput(Writer);
        Writer.Failed = false;
        Writer.InEntry = false;
        // Positioned two bytes before the end, the next write overwrites the old "EP". The handle
        // becomes the writer's file and is closed by `pkg_finish`.
        if (fseeko(Old, -2, SEEK_END) != 0) {
            std::fclose(Old);
            return false;
        }
        Writer.File = Old;
    } else {
        // Copy everything but the end mark into the temporary file; the old file stays
        // untouched until the new one is complete.
        if (!OpenOutput(Writer, Path, "wb") || fseeko(Old, 0, SEEK_SET) != 0) {
            std::fclose(Old);
            CloseOutput(Writer);
            return false;
        }
        auto Piece = std::make_unique<uint8_t[]>(CopyPieceSize);
        // `Size` is the file's length, read as the position after the mark. A 1052-byte file
        // copies 1050 bytes.
        uint64_t Left = uint64_t(Size) - 2;
        while (Left > 0) {
            size_t Want = size_t(std::min<uint64_t>(Left, CopyPieceSize));
            if (std::fread(Piece.get(), 1, Want, Old) != Want) {
                Writer.Failed = true;
                break;
            }
            Put(Writer, Piece.get(), Want);
            Left -= Want;
        }
        std::fclose(Old);
        if (Writer.Failed) {
            CloseOutput(Writer);
            return false;
        }
    }
    Writer.MaskKnown = false;
    return true;
}

bool pkg_begin_entry(PkgWriter& Writer, std::string_view Name) {
    // Names longer than `PkgMaxName` are refused, so the name length fits its single byte.
    if (!Writer.File || Writer.InEntry || Name.size() > PkgMaxName) return false;
    if (Writer.Masked && !Writer.MaskKnown) return false;
    std::memset(Writer.Name, 0, sizeof Writer.Name);
    std::memcpy(Writer.Name, Name.data(), Name.size());
    Writer.NameLength = uint8_t(Name.size());
    off_t Start = ftello(Writer.File);
    if (Start < 0) return false;
    Writer.EntryStart = uint64_t(Start);
    // Zero bytes reserve the record's place: name length plus the fixed fields. `pkg_end_entry`
    // overwrites them once sizes and checksums are known.
    uint8_t Placeholder[PkgMaxName + PkgEntryFixedSize] = {};
    Put(Writer, Placeholder, Writer.NameLength + PkgEntryFixedSize);
    Writer.DataStart = Writer.EntryStart + Writer.NameLength + PkgEntryFixedSize;
    Writer.StoredSize = Writer.FullSize = Writer.DataChecksum = Writer.MaskPos = 0;
    if (Writer.Compressed) {
        if (!Writer.Deflater) Writer.Deflater = std::make_unique<PkgDeflater>();
        PkgDeflater& D = *Writer.Deflater;
        int Result;
        if (D.Initialised) {
            // A deflater from an earlier entry is reset rather than rebuilt.
            Result = deflateReset(&D.Stream);
        } else {
            D.Stream = z_stream{};
            Result = deflateInit(&D.Stream, Z_DEFAULT_COMPRESSION);
            D.Initialised = (Result == Z_OK);
        }
        if (Result != Z_OK) {
            Writer.DeflateState = 0;
            return false;
        }
        D.Stream.next_out = D.Output;
        D.Stream.avail_out = OutputBufferSize;
        Writer.DeflateState = 2;
    }
    // The writer is inside the entry even when the placeholder write failed; the false result
    // reports that failure.
    Writer.InEntry = true;
    return !Writer.Failed;
}

bool pkg_write(PkgWriter& Writer, const void* Data, size_t N) {
    if (!Writer.InEntry) return false;
    const auto* P = static_cast<const uint8_t*>(Data);
    if (!Writer.Compressed) {
        WriteStored(Writer, P, N);
        return !Writer.Failed;
    }
    if (Writer.DeflateState != 2) return false;
    // Only compressed entries count the full size here. Stored entries leave it 0, which the
    // reader turns into the stored size.
    if (uint64_t(Writer.FullSize) + N > UINT32_MAX) {
        Writer.Failed = true;
        return false;
    }
    Writer.FullSize += uint32_t(N);
    z_stream& Z = Writer.Deflater->Stream;
    while (N > 0) {
        // zlib takes input counts in 32 bits, so a 3 GiB call would be fed as three 1 GiB chunks,
        // but the check above rejects totals past `UINT32_MAX`.
        uInt Chunk = uInt(std::min<size_t>(N, size_t(1) << 30));
        Z.next_in = const_cast<Bytef*>(P);
        Z.avail_in = Chunk;
        if (!Deflate(Writer, Z_NO_FLUSH)) return false;
        P += Chunk;
        N -= Chunk;
    }
    return !Writer.Failed;
}

bool pkg_end_entry(PkgWriter& Writer) {
    if (!Writer.InEntry) return false;
    // The entry is closed before any check, so a failing end still leaves the writer outside an
    // entry.
    Writer.InEntry = false;
    if (Writer.Compressed) {
        if (Writer.DeflateState != 2) return false;
        Writer.Deflater->Stream.next_in = nullptr;
        Writer.Deflater->Stream.avail_in = 0;
        bool Ok = Deflate(Writer, Z_FINISH);
        Writer.DeflateState = Ok ? 1 : 0;
        if (!Ok) return false;
    }
    off_t End = ftello(Writer.File);
    if (End < 0 || uint64_t(End) - Writer.DataStart > UINT32_MAX) {
        Writer.Failed = true;
        return false;
    }
    // The stored size is measured from the file position, so it counts exactly the deflated and
    // masked bytes that were written.
    Writer.StoredSize = uint32_t(uint64_t(End) - Writer.DataStart);

    const uint8_t Flags[4] = {
        Writer.Compressed ? uint8_t(1) : uint8_t(0), Writer.Attribute1 ? uint8_t(1) : uint8_t(0),
        Writer.Extract ? uint8_t(1) : uint8_t(0), Writer.NoExtract ? uint8_t(1) : uint8_t(0)};
    // The checksum order matches the reader's: name length, name, four flag bytes (the mask flag
    // is not among them), value, stored size, full size, data checksum.
    uint32_t H = pkg_checksum(0, &Writer.NameLength, 1);
    H = pkg_checksum(H, Writer.Name, Writer.NameLength);
    H = pkg_checksum(H, Flags, 4);
    H = pkg_checksum_u32(H, Writer.Value);
    H = pkg_checksum_u32(H, Writer.StoredSize);
    H = pkg_checksum_u32(H, Writer.FullSize);
    H = pkg_checksum_u32(H, Writer.DataChecksum);

    uint8_t Record[PkgMaxName + PkgEntryFixedSize];
    size_t L = Writer.NameLength;
    Record[0] = 'L';
    Record[1] = 'I';
    StoreBE32(Record + 2, H);
    Record[6] = Writer.NameLength;
    std::memcpy(Record + 7, Writer.Name, L);
    StoreBE32(Record + 7 + L, AttributeWord(Writer));
    StoreBE32(Record + 11 + L, Writer.Value);
    StoreBE32(Record + 15 + L, Writer.StoredSize);
    StoreBE32(Record + 19 + L, Writer.FullSize);
    StoreBE32(Record + 23 + L, Writer.DataChecksum);
    // The record goes back over its placeholder, then the position returns to the end for the next
    // entry or the end mark.
    if (fseeko(Writer.File, off_t(Writer.EntryStart), SEEK_SET) != 0) {
        Writer.Failed = true;
        return false;
    }
    Put(Writer, Record, L + PkgEntryFixedSize);
    if (fseeko(Writer.File, 0, SEEK_END) != 0) Writer.Failed = true;
    return !Writer.Failed;
}

bool pkg_finish(PkgWriter& Writer) {
    if (!Writer.File) return false;
    // An open entry is ended first, so its record is filled before "EP" follows.
    if (Writer.InEntry && !pkg_end_entry(Writer)) Writer.Failed = true;
    Put(Writer, "EP", 2);
    bool Ok = !Writer.Failed;
    if (Writer.AtomicOut) {
        // The temporary file replaces the target only when every write succeeded and the gate
        // still agrees; otherwise it is abandoned.
        Ok = Ok && (!WriteGate || WriteGate()) && Writer.AtomicOut->Commit().Ok();
        if (!Ok) Writer.AtomicOut->Abort();
        Writer.AtomicOut.reset();
    } else {
        // Buffered bytes reach the file only on flush or close, so both results count.
        Ok = (std::fflush(Writer.File) == 0) && Ok;
        Ok = (std::fclose(Writer.File) == 0) && Ok;
    }
    Writer.File = nullptr;
    return Ok;
}

bool pkg_add_file(PkgWriter& Writer, const std::string& Path, std::string_view Name) {
    // An entry's sizes are 32-bit.
    FILE* In = OpenInput(Path, UINT32_MAX);
    if (!In) return false;
    bool Ok = pkg_begin_entry(Writer, Name);
    if (Ok) {
        auto Piece = std::make_unique<uint8_t[]>(CopyPieceSize);
        size_t Got;
        // `pkg_end_entry` runs even after a read or write failure, so the record is filled in, and
        // the combined result reports the failure.
        while (Ok && (Got = std::fread(Piece.get(), 1, CopyPieceSize, In)) > 0)
            Ok = pkg_write(Writer, Piece.get(), Got);
        if (std::ferror(In)) Ok = false;
        Ok = pkg_end_entry(Writer) && Ok;
    }
    std::fclose(In);
    return Ok;
}

bool pkg_write_strings(PkgWriter& Writer, const TStringList& List, std::string_view Name) {
    return pkg_write_stream(Writer, StringListToText(List), Name);
}

bool pkg_write_stream(PkgWriter& Writer, std::string_view Bytes, std::string_view Name) {
    // Once begun, the entry is always ended, even when the write fails.
    if (!pkg_begin_entry(Writer, Name)) return false;
    bool Ok = pkg_write(Writer, Bytes.data(), Bytes.size());
    return pkg_end_entry(Writer) && Ok;
}

} // namespace narvo
