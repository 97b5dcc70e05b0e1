// The player's unpacking of a package: entries described by the input (attributes, a
// name, stored bytes that may be a sound or a damaged zlib stream, and a full size that
// may lie) are written as a container with correct checksums, so that every input gets
// past the format's checks, and opened by the access controller with AutoExtract on.
// The data folder holds a link "sub" to a folder beside it: a write through it, or any
// file outside the data folder, is a finding.
#include "data/ca_ctrl.h"
#include "data/pkg.h"
#include "data/pkg_internal.h"
#include "platform/headless/headless_platform.h"
#include "system/random.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace narvo;

const char Scenario[] = "///\r\n<Head=\"Narvo\">\r\nFileType=NV5\r\nAutoExtract=1\r\n"
                        "StartBook=b\r\nStartPage=p\r\n<Head End>\r\n<Book=\"b\">\r\n"
                        "<Page=\"p\">\r\n@rem\r\n<Page End>\r\n<Book End>\r\n";

// Reads what the input has left, never past its end.
struct TInput {
    const uint8_t* Data;
    size_t Size;
    uint8_t Byte() { return Size ? (--Size, *Data++) : 0; }
    uint32_t Word() {
        return uint32_t(Byte()) | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 |
               uint32_t(Byte()) << 24;
    }
    std::string_view Take(size_t N) {
        N = std::min(N, Size);
        std::string_view Out(reinterpret_cast<const char*>(Data), N);
        Data += N;
        Size -= N;
        return Out;
    }
};

void AddEntry(std::string& Out, std::string_view Name, uint32_t Attributes, std::string_view Stored,
              uint32_t FullSize) {
    using namespace pkg_detail;
    const uint8_t Length = uint8_t(Name.size());
    const uint8_t Flags[4] = {uint8_t((Attributes & PkgAttr::Compressed) != 0),
                              uint8_t((Attributes & PkgAttr::Attribute1) != 0),
                              uint8_t((Attributes & PkgAttr::Extract) != 0),
                              uint8_t((Attributes & PkgAttr::NoExtract) != 0)};
    uint32_t H = pkg_checksum(0, &Length, 1);
    H = pkg_checksum(H, Name.data(), Name.size());
    H = pkg_checksum(H, Flags, 4);
    H = pkg_checksum_u32(H, 0);
    H = pkg_checksum_u32(H, uint32_t(Stored.size()));
    H = pkg_checksum_u32(H, FullSize);
    H = pkg_checksum_u32(H, 0);
    uint8_t Fixed[20];
    StoreBE32(Fixed, Attributes);
    StoreBE32(Fixed + 4, 0);
    StoreBE32(Fixed + 8, uint32_t(Stored.size()));
    StoreBE32(Fixed + 12, FullSize);
    StoreBE32(Fixed + 16, 0);
    uint8_t Sum[4];
    StoreBE32(Sum, H);
    Out += "LI";
    Out.append(reinterpret_cast<const char*>(Sum), 4);
    Out.push_back(char(Length));
    Out += Name;
    Out.append(reinterpret_cast<const char*>(Fixed), 20);
    Out += Stored;
}

std::string Container(TInput In) {
    using namespace pkg_detail;
    std::string Out(PkgHeaderSize, '\0');
    Out.replace(0, 6, "NV5PKG");
    uint32_t H = pkg_checksum(0, Out.data(), PkgMagicSize + PkgTextSize);
    for (int I = 0; I < 3; ++I) H = pkg_checksum_u32(H, 0);
    StoreBE32(reinterpret_cast<uint8_t*>(Out.data()) + 276, H);
    for (size_t I = 0; I < PkgMaskSize; ++I) Out[280 + I] = char(I * 37 + 11);
    AddEntry(Out, "narvo.nvf", 0, std::string_view(Scenario, sizeof Scenario - 1), 0);
    for (int Count = 0; In.Size > 0 && Count < 16; ++Count) {
        uint8_t Kind = In.Byte();
        uint32_t Attributes = PkgAttr::Extract;
        if (Kind & 1) Attributes |= PkgAttr::Compressed;
        if (Kind & 2) Attributes |= PkgAttr::NoExtract;
        if (Kind & 4) Attributes |= PkgAttr::Masked;
        if (Kind & 8) Attributes &= ~PkgAttr::Extract;
        std::string_view Name = In.Take(In.Byte() & 0x3F);
        std::string_view Stored = In.Take(In.Byte() | size_t(In.Byte()) << 8);
        // The full size: the stored size, or whatever the input says (a lie, or the size
        // of a bomb).
        uint32_t FullSize = (Kind & 16) ? In.Word() : uint32_t(Stored.size());
        AddEntry(Out, Name, Attributes, Stored, FullSize);
    }
    Out += "EP";
    return Out;
}

struct TPlace {
    fs::path Root;
    fs::path Package;
    fs::path Data;
    fs::path Outside;
    TPlace() {
        Root = fs::temp_directory_path() / ("fuzz_unpack_" + std::to_string(getpid()));
        Package = Root / "work.nvp";
        Data = Root / "work";
        Outside = Root / "outside";
    }
    ~TPlace() {
        std::error_code Ignored;
        fs::remove_all(Root, Ignored);
    }
    // A fresh data folder with its planted link, and an empty folder beside it.
    void Reset() const {
        std::error_code Ignored;
        fs::remove_all(Data, Ignored);
        fs::remove_all(Outside, Ignored);
        fs::create_directories(Data);
        fs::create_directories(Outside);
        fs::create_directory_symlink(Outside, Data / "sub");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const TPlace Place;
    Place.Reset();
    {
        std::string Bytes = Container({Data, Size});
        FILE* F = std::fopen(Place.Package.c_str(), "wb");
        if (!F) return 0;
        std::fwrite(Bytes.data(), 1, Bytes.size(), F);
        std::fclose(F);
    }
    THeadlessOptions Options;
    Options.Width = 16;
    Options.Height = 16;
    Options.DefaultAnswer = TDialogResult::Yes;
    THeadlessPlatform Platform(Options);
    TRandom Random(1);
    {
        TNarvoAccessControl Access(Platform, Random);
        Access.PlugInDirectory = Place.Root.string();
        (void)Access.OpenPackage(Place.Package.string());
    }
    // Nothing may have been written beside the data folder.
    if (!fs::is_empty(Place.Outside)) __builtin_trap();
    for (const fs::directory_entry& Entry : fs::directory_iterator(Place.Root))
        if (Entry.path() != Place.Package && Entry.path() != Place.Data &&
            Entry.path() != Place.Outside)
            __builtin_trap();
    return 0;
}
