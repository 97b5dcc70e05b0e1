// Damaged save files loaded through the save system of an opened work: the entries a save
// brings back ("savefile.info", "stack.info", "layer.info", "dynamiclayer.info", the two
// variable lists, the background picture of older works) come from untrusted bytes and
// are packed into a container with correct checksums, so that the fuzzer reaches the
// parsers behind the container; the container itself is then cut short or has a byte
// changed when the input asks for it. A load may fail; it must never crash, hang or
// allocate without bound, and a failed load must leave the work as it was.
//
// Input: two bytes of flags, then the entries' texts separated by NUL bytes, in the order
// of `Entries`. Bits 0 to 6 of the first byte leave the entry of that number out; its bit
// 7 damages the container: the last two bytes of the input (little-endian) give the
// offset at which the file is cut, or, when the offset lies past its end, a byte to
// change. Bit 0 of the second byte loads into the work with the older drawing.
#include "app/rtm_main.h"
#include "platform/headless/headless_platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace narvo;

constexpr const char* Entries[] = {"savefile.info",     "stack.info",    "layer.info",
                                   "dynamiclayer.info", "valuevar.info", "stringvar.info",
                                   "_background.bmp"};
constexpr size_t EntryCount = sizeof Entries / sizeof Entries[0];

const std::string& Folder() {
    static const std::string Dir = [] {
        std::string Template = "/tmp/narvo-fuzz-save-XXXXXX";
        if (!mkdtemp(Template.data())) std::abort();
        return Template + "/";
    }();
    return Dir;
}

// The windows besides window 0 are made but never shown: kept small, they cost nothing.
std::string SmallWindows() {
    std::string Out;
    for (const char* Section :
         {"MessageWindow", "SelectWindow", "UserWindow1", "UserWindow2", "UserWindow3"})
        Out += std::string("<Head=\"") + Section +
               "\">\r\nImageWidth=8\r\nImageHeight=8\r\n<Head End>\r\n";
    return Out;
}

// Two small works, one with the older drawing (which brings the background picture).
void WriteWork(const std::string& Name, bool Legacy) {
    std::string Text =
        std::string("///\r\n<Head=\"Narvo\">\r\nFileType=NV5\r\nImageWidth=160\r\n"
                    "ImageHeight=120\r\nBuildID=B1\r\nStartBook=b\r\nStartPage=p\r\n") +
        (Legacy ? "LegacyMode=1\r\n" : "") + "<Head End>\r\n" + SmallWindows() +
        "<Head=\"LayerList\">\r\nLayerCount=2\r\n"
        "Layer.1.LayerName=chara\r\n<Head End>\r\n<Book=\"b\">\r\n<Page=\"p\">\r\n"
        "@rem\r\n<Page End>\r\n<Book End>\r\n";
    FILE* F = std::fopen((Folder() + Name).c_str(), "wb");
    if (!F) std::abort();
    std::fwrite(Text.data(), 1, Text.size(), F);
    std::fclose(F);
}

std::string PackSave(const uint8_t* Data, size_t Size) {
    uint8_t Flags = Data[0];
    std::string Body(reinterpret_cast<const char*>(Data + 2), Size - 2);
    PkgWriter Writer;
    pkg_writer_init(Writer);
    pkg_writer_magic(Writer, "NV5SAVE");
    std::string Path = Folder() + "save.dat";
    if (!pkg_create(Writer, Path)) std::abort();
    size_t Start = 0;
    for (size_t I = 0; I < EntryCount && Start <= Body.size(); ++I) {
        size_t End = Body.find('\0', Start);
        if (End == std::string::npos) End = Body.size();
        if (!(Flags & (1u << I)))
            pkg_write_stream(Writer, std::string_view(Body).substr(Start, End - Start), Entries[I]);
        Start = End + 1;
    }
    pkg_finish(Writer);
    if (Flags & 0x80 && Size >= 3) {
        size_t At = size_t(Data[Size - 2]) | size_t(Data[Size - 1]) << 8;
        off_t Length = 0;
        if (FILE* F = std::fopen(Path.c_str(), "r+b")) {
            std::fseek(F, 0, SEEK_END);
            Length = std::ftell(F);
            if (off_t(At) < Length) {
                if (ftruncate(fileno(F), off_t(At)) != 0) std::abort();
            } else if (Length > 0) {
                std::fseek(F, long(At % size_t(Length)), SEEK_SET);
                int C = std::fgetc(F);
                std::fseek(F, long(At % size_t(Length)), SEEK_SET);
                std::fputc(C ^ 0x5A, F);
            }
            std::fclose(F);
        }
    }
    return Path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool Written =
        (WriteWork("plain.nvf", false), WriteWork("legacy.nvf", true), true);
    (void)Written;
    if (Size < 2 || Size > 65536) return 0;
    std::string Path = PackSave(Data, Size);

    THeadlessOptions Options;
    Options.Until = 1000;
    Options.DefaultAnswer = TDialogResult::Ignore;
    Options.Width = 160;
    Options.Height = 120;
    THeadlessPlatform Platform(Options);
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Folder() + ((Data[1] & 1) ? "legacy.nvf" : "plain.nvf");
    Start.LibraryPath = "/nonexistent/narvort5.nvl";
    TfrmMain Main(Platform, Start);
    Main.FormCreate();
    Main.FormShow();
    Main.AccessControl->Variables.Set_Value("%before%", 1);
    bool Loaded = Main.SaveSystem->LoadGame(Path);
    // A refused save changes nothing.
    if (!Loaded && Main.AccessControl->Variables.Read_Value("before") != 1) std::abort();
    Main.FormDestroy();
    return 0;
}
