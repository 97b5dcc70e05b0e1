// The hand cursor over clickable items: drawn by make_select_cursor.py beside
// this file, which writes it; edit the script, not this file.
#pragma once

#include <cstdint>

namespace narvo {

// clang-format off
constexpr int SelectCursorSize = 32;
constexpr int SelectCursorHotX = 8;
constexpr int SelectCursorHotY = 1;

// Each letter of the rows is one pixel, 0xAARRGGBB.
struct TSelectCursorInk {
    char Letter;
    uint32_t Colour;
};
constexpr TSelectCursorInk SelectCursorInks[] = {
    {' ', 0x00000000u},
    {'#', 0xFF10121Cu},
    {':', 0x60000000u},
    {'s', 0xFFDEE2ECu},
    {'w', 0xFFFFFFFFu},
};

constexpr const char* SelectCursorRows[32] = {
    "                                ",
    "       ####                     ",
    "      #wwws#                    ",
    "      #wwws#:                   ",
    "      #wwws#:                   ",
    "      #wwws#:                   ",
    "      #wwws#:                   ",
    "      #wwws#:                   ",
    "      #wwws#: #                 ",
    "      #wwws#:#s##               ",
    "      #wwws##wws#:###           ",
    "      #wwws#wwws##wws#          ",
    "      #wwws#wwws#wwws####       ",
    "      #wwws#wwws#wwws#ws#:      ",
    "      #wwws#wwws#wwws#ws#:      ",
    " #### #wwws#wwws#wwws#ws#:      ",
    " #wws##wwws#wwws#wwws#ws#:      ",
    " #wwws#wwws#wwws#wwws#ws#:      ",
    " #swws#ssws#wwws#wwws#ws#:      ",
    "  #wwws##wwwwwws#wws#wwws#      ",
    "  #swwwwwwwwwwwwwwwwwwwws#:     ",
    "   #swwwwwwwwwwwwwwwwwwws#:     ",
    "    #wwwwwwwwwwwwwwwwwwws#:     ",
    "    #swwwwwwwwwwwwwwwwwws#:     ",
    "     #swwwwwwwwwwwwwwwwws#:     ",
    "      #wwwwwwwwwwwwwwwwws#:     ",
    "      #wwwwwwwwwwwwwwwws#::     ",
    "      #swwwwwwwwwwwwwwws#:      ",
    "       #sswwwwwwwwwwwsss#:      ",
    "        ##sssssssssss###::      ",
    "         :###########::::       ",
    "           :::::::::::          ",
};
// clang-format on

} // namespace narvo
