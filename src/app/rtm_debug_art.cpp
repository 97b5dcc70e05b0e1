/*
 * Draws the debug window's 16 by 16 icons from text grids. Each grid character is looked up in a
 * character-to-colour palette and written into a canvas. DrawDebugImage walks the chosen grid row
 * by row, clips every pixel to the canvas and asks ColourOf for its colour. Any character not in
 * the palette, such as '.', leaves the canvas pixel as it was. The grids are indexed by the
 * DebugImage constants, so their order in Images must match those numbers.
 */
#include "app/rtm_debug_art.h"

#include "system/check.h"

#include <cstdint>

namespace narvo {

namespace {

// One palette mapping. Lookups are linear and stop at the first match, so if a Key appeared twice,
// only its first entry would ever be used.
struct TPaletteEntry {
    char Key;
    // The top byte stays zero. TDebugPainter::Image relies on this: it marks undrawn scratch
    // pixels with 0xFF000000, and no palette colour can equal that marker.
    uint32_t Colour; // 0x00RRGGBB
};

// '.' is transparent.
constexpr TPaletteEntry Palette[] = {
    {'k', 0x000000}, {'w', 0xFFFFFF}, {'g', 0x808080}, {'l', 0xC0C0C0}, {'r', 0xC02020},
    {'R', 0x801010}, {'b', 0x2050D0}, {'B', 0x103080}, {'c', 0x60A8F0}, {'G', 0x107010},
    {'n', 0x40C040}, {'y', 0xF0D020}, {'p', 0x9050D0},
};

using TImageRows = const char* const[DebugImage::Size];

// Each image must hold exactly DebugImage::Size rows of DebugImage::Size characters, because
// DrawDebugImage reads every column of every row without checking string lengths. The images must
// appear in the order of the DebugImage constants.
constexpr TImageRows Images[DebugImage::Count] = {
    // 0: a process line
    {
        "................",
        "................",
        "................",
        "......BBBB......",
        "....BBccccBB....",
        "...BccwwccccB...",
        "...BcwwcccccB...",
        "..BccwccccccbB..",
        "..BcccccccccbB..",
        "..BccccccccbbB..",
        "..BcccccccbbbB..",
        "...BcccccbbbB...",
        "...BBcbbbbbBB...",
        "....BBBBBBBB....",
        "................",
        "................",
    },
    // 1: the book name
    {
        "................",
        "...kkkkkkkkkk...",
        "..kRrrrrrrrrRk..",
        "..kRrrrrrrrrRk..",
        "..kRryyyyyyrRk..",
        "..kRrrrrrrrrRk..",
        "..kRrrrrrrrrRk..",
        "..kRrrrrrrrrRk..",
        "..kRrrrrrrrrRk..",
        "..kRrrrrrrrrRk..",
        "..kRrrrrrrrrRk..",
        "..kRrrrrrrrrRk..",
        "..kRkkkkkkkkkk..",
        "..kRwwwwwwwwwk..",
        "...kkkkkkkkkkk..",
        "................",
    },
    // 2: the page name
    {
        "................",
        "..kkkkkkkkk.....",
        "..kwwwwwwwkk....",
        "..kwwwwwwwklk...",
        "..kwggggwwkllk..",
        "..kwwwwwwwkkkkk.",
        "..kwggggggggwk..",
        "..kwwwwwwwwwwk..",
        "..kwggggggggwk..",
        "..kwwwwwwwwwwk..",
        "..kwggggggggwk..",
        "..kwwwwwwwwwwk..",
        "..kwgggggwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kkkkkkkkkkkk..",
        "................",
    },
    // 3: the command index
    {
        "................",
        "................",
        "...kk...........",
        "...kk...........",
        "...............G",
        "..........G....G",
        "..kk......GG...G",
        "..kk..GGGGGnG..G",
        "......GnnnnnnG.G",
        "..kk..GGGGGnG..G",
        "..kk......GG...G",
        "..........G....G",
        "...............G",
        "..kk............",
        "..kk............",
        "................",
    },
    // 4: a layer
    {
        "................",
        "................",
        "......kkkkkkkkk.",
        "......kccccccck.",
        "....kkkkkkkkkck.",
        "....kyyyyyyykck.",
        "..kkkkkkkkkykck.",
        "..kwwwwwwwkykck.",
        "..kwwwwwwwkykkk.",
        "..kwwwwwwwkyk...",
        "..kwwwwwwwkkk...",
        "..kwwwwwwwk.....",
        "..kwwwwwwwk.....",
        "..kkkkkkkkk.....",
        "................",
        "................",
    },
    // 5: a dynamic item
    {
        "................",
        "................",
        "..kkkkkkkkkkk...",
        "..kwwwwwwwwwk...",
        "..kwppppppwwk...",
        "..kwppppppwwk...",
        "..kwwwwwwwwwk...",
        "..kwwwwwwkkkkk..",
        "..kwwwwwwkwk....",
        "..kkkkkkkkwwk...",
        "........kwwwwk..",
        "........kwwwwwk.",
        "........kwwkkkk.",
        "........kwk.....",
        "........kk......",
        "................",
    },
    // 6: a numeric variable
    {
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwbbwwwbbbbwk.",
        ".kwbbbwwwwwwbwk.",
        ".kwwbbwwwwwwbwk.",
        ".kwwbbwwwbbbbwk.",
        ".kwwbbwwwbwwwwk.",
        ".kwwbbwwwbwwwwk.",
        ".kwbbbbwwbbbbwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
        "................",
    },
    // 7: a string variable
    {
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwRwwwwwk.",
        ".kwRRRwwRwwwwwk.",
        ".kwwwwRwRRRRwwk.",
        ".kwRRRRwRwwwRwk.",
        ".kRwwwRwRwwwRwk.",
        ".kRwwwRwRwwwRwk.",
        ".kwRRRRwRRRRwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
        "................",
    },
    // 8: run
    {
        "................",
        "................",
        "....k...........",
        "....kk..........",
        "....knk.........",
        "....knnk........",
        "....knnnk.......",
        "....knnnnk......",
        "....knnnnGk.....",
        "....knnnGk......",
        "....knnGk.......",
        "....knGk........",
        "....kGk.........",
        "....kk..........",
        "....k...........",
        "................",
    },
    // 9: step
    {
        "................",
        "................",
        "...k.......kk...",
        "...kk......kk...",
        "...knk.....kk...",
        "...knnk....kk...",
        "...knnnk...kk...",
        "...knnnnk..kk...",
        "...knnnnGk.kk...",
        "...knnnGk..kk...",
        "...knnGk...kk...",
        "...knGk....kk...",
        "...kGk.....kk...",
        "...kk......kk...",
        "...k.......kk...",
        "................",
    },
    // 10: pause
    {
        "................",
        "................",
        "....kkk..kkk....",
        "....kbk..kbk....",
        "....kbk..kbk....",
        "....kbk..kbk....",
        "....kbk..kbk....",
        "....kbk..kbk....",
        "....kbk..kbk....",
        "....kbk..kbk....",
        "....kbk..kbk....",
        "....kbk..kbk....",
        "....kbk..kbk....",
        "....kkk..kkk....",
        "................",
        "................",
    },
};

// The colour of a grid character, or nothing for a transparent one.
bool ColourOf(char Key, uint32_t& Colour) {
    // This is a linear scan of the palette, done once per grid pixel, so a transparent '.' costs a
    // comparison against every entry before it is rejected.
    for (const TPaletteEntry& Entry : Palette)
        if (Entry.Key == Key) {
            // Colour is written only on a match, so on a false return the caller's variable keeps
            // whatever it held and must not be read.
            Colour = Entry.Colour;
            return true;
        }
    // Any character outside the palette counts as transparent, not only '.'.
    return false;
}

} // namespace

// X and Y may be negative or lie past the canvas; only the overlapping part is drawn.
void DrawDebugImage(TPicture& Canvas, int Index, int X, int Y) {
    // An out-of-range Index stops at the check instead of reading past the end of Images.
    NARVO_CHECK(Index >= 0 && Index < DebugImage::Count);
    for (int Row = 0; Row < DebugImage::Size; ++Row) {
        // Rows outside the canvas are skipped before Canvas.Row is called, so Row is only asked
        // for valid lines. For example, with Y = -3, grid rows 0 to 2 are skipped and rows 3 to 15
        // land on canvas rows 0 to 12.
        int Ty = Y + Row;
        if (Ty < 0 || Ty >= Canvas.Height) continue;
        uint32_t* Line = Canvas.Row(Ty);
        for (int Col = 0; Col < DebugImage::Size; ++Col) {
            int Tx = X + Col;
            uint32_t Colour;
            // The order of the && tests matters. The bounds test comes before the lookup, and
            // Colour is only stored when ColourOf found it. With X = Canvas.Width - 4, only grid
            // columns 0 to 3 are drawn.
            if (Tx >= 0 && Tx < Canvas.Width && ColourOf(Images[Index][Row][Col], Colour))
                Line[Tx] = Colour;
        }
    }
}

} // namespace narvo
