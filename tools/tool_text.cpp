// narvo-tool text: lays a text out like a message layer and writes each page as a
// picture (the mask as alpha); with --events it prints each page's reveal events.
#include "tool_commands.h"

#include "graphics/las_grf.h"
#include "graphics/png_io.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "system/icm_sub.h"

#include <cstdio>

namespace narvo::tool {

namespace {

// A text of many line breaks makes a page for every few of them; this many is far more
// than a message ever shows, and the option raises it.
constexpr int DefaultMaxPages = 100;

// Returns 2 after printing, so every parse failure below can return Usage() directly as the usage
// exit status.
int Usage() {
    std::fprintf(stderr,
                 "usage: narvo-tool text [--width W] [--height H] [--face NAME] [--size PT] "
                 "[--events] [--max-pages N] TEXT|@FILE OUT.png\n"
                 "  TEXT is UTF-8; @FILE names a file of Shift-JIS bytes\n"
                 "  --max-pages: at most N pages are written (default %d); a text that needs\n"
                 "  more is an error\n",
                 DefaultMaxPages);
    return 2;
}

// OUT.png for the first page, then OUT-2.png, OUT-3.png, ...
std::string PagePath(const std::string& Out, int Page) {
    if (Page == 1) return Out;
    std::string Stem = Out;
    // Drops a final ".png" in any ASCII case, so "Out.PNG" gives "Out-3.png" for page 3; a name
    // without it, such as "out", gives "out-3.png", and a bare ".png" is kept whole, giving
    // ".png-2.png".
    if (Stem.size() > 4 && SameTextAscii(std::string_view(Stem).substr(Stem.size() - 4), ".png"))
        Stem.resize(Stem.size() - 4);
    return Stem + "-" + std::to_string(Page) + ".png";
}

} // namespace

int RunTextTool(const TArgs& Args) {
    int Width = 640, Height = 480, Size = 16, MaxPages = DefaultMaxPages;
    std::string Face;
    bool Events = false;
    std::vector<std::string> Plain;
    for (size_t I = 0; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        auto Value = [&]() -> const std::string* {
            return I + 1 < Args.size() ? &Args[++I] : nullptr;
        };
        if (A == "--events") {
            Events = true;
        } else if (A == "--width" || A == "--height" || A == "--size" || A == "--max-pages") {
            const std::string* V = Value();
            // An unreadable number falls back to -1, so it fails the same 1..16384 check as zero
            // or a negative value.
            int N = V ? TextToInt(*V, -1) : -1;
            if (N <= 0 || N > 16384) return Usage();
            (A == "--width"    ? Width
             : A == "--height" ? Height
             : A == "--size"   ? Size
                               : MaxPages) = N;
        } else if (A == "--face") {
            const std::string* V = Value();
            if (!V) return Usage();
            Face = Utf8ToSjis(*V);
        } else {
            // An unknown option such as "--foo" lands here too, which makes more than two plain
            // arguments and ends in usage.
            Plain.push_back(A);
        }
    }
    if (Plain.size() != 2) return Usage();
    // The window can pass both per-side limits and still be refused here; that also exits 2.
    if (TResult Fits = CheckSurfaceSize(Width, Height); !Fits) {
        std::fprintf(stderr, "narvo-tool text: %s\n", Fits.Message().c_str());
        return 2;
    }

    std::string Text;
    // The file's bytes are used as they are, with no conversion, because they are already
    // Shift-JIS.
    if (!Plain[0].empty() && Plain[0][0] == '@') {
        std::string Path = Plain[0].substr(1);
        auto Bytes = ReadWholeFile(Path, MaxTextFileBytes);
        if (!Bytes) {
            std::fprintf(stderr, "narvo-tool text: %s\n", Bytes.Error().Message().c_str());
            return 1;
        }
        Text = std::move(*Bytes);
    } else {
        bool Replaced = false;
        Text = Utf8ToSjis(Plain[0], &Replaced);
        // Unmappable characters do not stop the run; they are only reported.
        if (Replaced)
            std::fprintf(
                stderr, "narvo-tool text: some characters have no Shift-JIS form and became '?'\n");
    }

    TLasGraphic Layer;
    Layer.SetSize(Width, Height);
    Layer.Font.Name = Face;
    Layer.Font.Size = Size;
    Layer.Text = Text;
    // The loop ends only when Layer.Text is empty after a layout, so each LayoutText call has to
    // leave in Layer.Text just what did not fit.
    for (int Page = 1;; ++Page) {
        Layer.LayoutText();
        if (Events) {
            std::printf("page %d\n", Page);
            for (const TTextEvent& Event : Layer.Events())
                std::printf("%s %d\n", TextEventName(Event.Code), int(Event.Value));
        }
        std::string Path = PagePath(Plain[1], Page);
        // Each page is saved before the emptiness check, so the last page, and the single page of
        // an empty text, is always written.
        TResult Saved = SavePngFile(Path, Layer);
        if (!Saved) {
            std::fprintf(stderr, "narvo-tool text: %s\n", Saved.Message().c_str());
            return 1;
        }
        if (Layer.Text.empty()) break;
        // With MaxPages 3 and a text that needs four pages, pages 1 to 3 are written and the tool
        // exits 1.
        if (Page == MaxPages) {
            std::fprintf(stderr,
                         "narvo-tool text: the text needs more than %d pages; the first %d were "
                         "written (--max-pages raises the limit)\n",
                         MaxPages, MaxPages);
            return 1;
        }
    }
    return 0;
}

} // namespace narvo::tool
