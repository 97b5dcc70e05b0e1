// A page of untrusted commands played through the whole headless player while a reader
// clicks, moves and types at random: "@DynamicLayer" with any properties (sizes, frames,
// animations, click targets), "@Select" with any choices and areas, waits of every kind,
// "@StringInput", and whatever else the page holds. Nothing may crash, leak or hang past
// the run's time limit, whatever items the page makes and wherever the mouse goes.
//
// Input: the page's lines (Shift-JIS, any commands), then a NUL byte, then the reader's
// input as 5-byte events 100 ms apart: a kind (click, move, key, typed text), X and Y as
// two little-endian 16-bit numbers (the key's code or the text's length for the others).
#include "app/rtm_main.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace narvo;

std::string Sixteen(const uint8_t* Data) {
    return std::to_string(int(Data[0] | Data[1] << 8));
}

// The script of the reader's input from the event bytes.
std::vector<TScriptEvent> Events(const uint8_t* Data, size_t Size) {
    std::string Script;
    uint64_t Time = 100;
    for (size_t I = 0; I + 5 <= Size && Time <= 2500; I += 5, Time += 100) {
        std::string At = std::to_string(Time) + " ";
        std::string X = Sixteen(Data + I + 1), Y = Sixteen(Data + I + 3);
        switch (Data[I] % 4) {
        case 0: Script += At + "click " + X + " " + Y + "\n"; break;
        case 1: Script += At + "move " + X + " " + Y + "\n"; break;
        case 2: Script += At + "key " + std::to_string(1 + Data[I + 1] % 255) + "\n"; break;
        case 3: Script += At + "input " + std::string(size_t(Data[I + 3] % 40), 'x') + "\n"; break;
        }
    }
    TResultOr<std::vector<TScriptEvent>> Parsed = ParseInputScript(Script);
    return Parsed ? std::move(Parsed).TakeValue() : std::vector<TScriptEvent>{};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 8192) return 0;
    size_t Split = 0;
    while (Split < Size && Data[Split] != 0) ++Split;
    std::string Page(reinterpret_cast<const char*>(Data), Split);
    // The page must stay one page of the book "b": no block lines.
    for (size_t Pos = 0; Pos < Page.size(); ++Pos) {
        bool LineStart = Pos == 0 || Page[Pos - 1] == '\n' || Page[Pos - 1] == '\r';
        if (!LineStart) continue;
        while (Pos < Page.size() && (Page[Pos] == ' ' || Page[Pos] == '\t')) ++Pos;
        if (Pos < Page.size() && Page[Pos] == '<') return 0;
    }

    // One scenario file per process, rewritten for each input and removed at exit.
    static const struct TWorkFile {
        std::string Path = "/tmp/narvo-fuzz-input-" + std::to_string(::getpid()) + ".nvf";
        ~TWorkFile() { std::remove(Path.c_str()); }
    } WorkFile;
    const std::string& Work = WorkFile.Path;
    static const std::string Library = ExtractFileDir(ExecutablePath("")) + "../narvort5.nvl";
    if (FILE* F = std::fopen(Work.c_str(), "wb")) {
        std::fputs(
            "///\r\n<Head=\"Narvo\">\r\nFileType=NV5\r\nImageWidth=160\r\nImageHeight=120\r\n"
            "StartBook=b\r\nStartPage=p\r\n<Head End>\r\n<Book=\"b\">\r\n<Page=\"p\">\r\n",
            F);
        std::fwrite(Page.data(), 1, Page.size(), F);
        std::fputs("\r\n<Page End>\r\n<Page=\"q\">\r\n@Return\r\n<Page End>\r\n<Book End>\r\n", F);
        std::fclose(F);
    }

    THeadlessOptions Options;
    Options.Width = 160;
    Options.Height = 120;
    Options.Until = 3000;
    Options.DefaultAnswer = TDialogResult::Ignore;
    THeadlessPlatform Platform(Options);
    size_t Rest = Split < Size ? Split + 1 : Size;
    Platform.SetScript(Events(Data + Rest, Size - Rest));
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Work;
    Start.LibraryPath = Library;
    RunPlayer(Platform, Start);
    return 0;
}
