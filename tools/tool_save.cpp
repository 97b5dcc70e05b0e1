// narvo-tool save show FILE [--thumbnail OUT.png]: what a save file holds, one line per
// fact (UTF-8): its entries in order with their sizes in bytes, the lines of its
// information entry, the position play goes on from, and the thumbnail as a PNG. The
// save is checked as the player checks it before loading; a file that is not a save,
// or is damaged, is refused.
#include "tool_commands.h"

#include "graphics/png_io.h"
#include "interp/cp_stack.h"
#include "platform/bitmap.h"
#include "platform/encoding.h"
#include "save/save_entry.h"
#include "save/savesys.h"

#include <cstdio>

namespace narvo::tool {

namespace {

constexpr const char* Usage =
    "usage: narvo-tool save show FILE [--thumbnail OUT.png]\n"
    "Prints a save file's entries in order (\"entry NAME SIZE\"), its information lines\n"
    "(\"info KEY=VALUE\") and the position play goes on from (\"position BOOK PAGE INDEX\");\n"
    "--thumbnail writes its thumbnail as PNG. Exit status: 0, 1 when FILE is not a whole\n"
    "save file, 2 usage.\n";

bool ValidUtf8(std::string_view Text) {
    for (size_t I = 0; I < Text.size();) {
        auto B = static_cast<unsigned char>(Text[I]);
        size_t Length = B < 0x80         ? 1
                        : (B >> 5) == 6  ? 2
                        : (B >> 4) == 14 ? 3
                        : (B >> 3) == 30 ? 4
                                         : 0;
        if (Length == 0 || I + Length > Text.size()) return false;
        for (size_t K = 1; K < Length; ++K)
            if ((static_cast<unsigned char>(Text[I + K]) >> 6) != 2) return false;
        I += Length;
    }
    return true;
}

// The player keeps music as a path of this machine (UTF-8); every other value is a
// work's text (Shift-JIS), as is a path a save of another player holds.
std::string InfoLine(const std::string& Line) {
    static const std::string MusicKey = "Music.FileName=";
    if (Line.compare(0, MusicKey.size(), MusicKey) == 0 && ValidUtf8(Line)) return Line;
    return SjisToUtf8Line(Line);
}

int Refuse(const std::string& File, const std::string& Why) {
    std::fprintf(stderr, "narvo-tool save: %s is not a save file: %s\n", File.c_str(), Why.c_str());
    return 1;
}

int Show(const std::string& File, const std::string& Thumbnail) {
    if (!pkg_has_magic(File, TSaveSystem::SaveMagic))
        return Refuse(File, "it does not begin with \"NV5SAVE\"");
    PkgReader Reader;
    if (!pkg_open(File, Reader)) return Refuse(File, "its container is damaged");
    TSaveFileContents Save;
    if (TResult Info = ReadSaveStrings(Reader, TSaveSystem::InfoEntry, Save.Info); !Info)
        return Refuse(File, Info.Message());
    bool WithBackground = pkg_find_entry(Reader, BackgroundEntry) != nullptr;
    if (TResult Body = ReadSaveBody(Reader, WithBackground, Save); !Body)
        return Refuse(File, Body.Message());
    TBitmap Small;
    std::string Bmp;
    if (TResult Read =
            ReadSaveEntry(Reader, TSaveSystem::SmallImageEntry, MaxSavePictureEntry, Bmp);
        !Read)
        return Refuse(File, Read.Message());
    if (TResult Decoded = Small.LoadFromStream(Bmp); !Decoded)
        return Refuse(File, std::string(TSaveSystem::SmallImageEntry) + ": " + Decoded.Message());

    for (int I = 0; I < Reader.Count; ++I) {
        const PkgEntry* Entry = pkg_entry(Reader, I);
        std::printf("entry %s %u\n", SjisToUtf8Line(Entry->Name).c_str(), Entry->FullSize);
    }
    for (const std::string& Line : Save.Info) std::printf("info %s\n", InfoLine(Line).c_str());
    TNarvoProcessStack Stack;
    Stack.SetLines(Save.Stack);
    Stack.Pop();
    std::printf("position %s %s %d\n",
                SjisToUtf8Line(Stack.ReadString("Stack.BookName", "")).c_str(),
                SjisToUtf8Line(Stack.ReadString("Stack.PageName", "")).c_str(),
                Stack.ReadInteger("Stack.CommandIndex", 0));
    if (!Thumbnail.empty()) {
        if (TResult Saved = SavePngFile(Thumbnail, Small.Picture, nullptr); !Saved) {
            std::fprintf(stderr, "narvo-tool save: %s\n", Saved.Message().c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int RunSaveTool(const TArgs& Args) {
    std::string File, Thumbnail;
    bool Ok = !Args.empty() && Args[0] == "show";
    for (size_t I = 1; Ok && I < Args.size(); ++I) {
        if (Args[I] == "--thumbnail" && I + 1 < Args.size())
            Thumbnail = Args[++I];
        else if (File.empty() && !Args[I].empty() && Args[I][0] != '-')
            File = Args[I];
        else
            Ok = false;
    }
    if (!Ok || File.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    return Show(File, Thumbnail);
}

} // namespace narvo::tool
