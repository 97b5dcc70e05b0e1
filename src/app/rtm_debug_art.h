// The debug window's eleven 16 x 16 images, drawn in code as small pixel grids: 0 a
// process line, 1 the book name, 2 the page name, 3 the command index, 4 a layer, 5 a
// dynamic item, 6 a numeric variable, 7 a string variable, 8 run, 9 step, 10 pause.
#pragma once

#include "platform/platform_types.h"

namespace narvo {

namespace DebugImage {
constexpr int Process = 0;
constexpr int BookName = 1;
constexpr int PageName = 2;
constexpr int CommandIndex = 3;
constexpr int Layer = 4;
constexpr int DynamicLayer = 5;
constexpr int Value = 6;
constexpr int String = 7;
constexpr int Run = 8;
constexpr int Step = 9;
constexpr int Pause = 10;
constexpr int Count = 11;
constexpr int Size = 16;
} // namespace DebugImage

// Draws image `Index` with its top left corner at (X, Y); the parts outside the canvas
// are cut off and transparent pixels leave the canvas as it was.
void DrawDebugImage(TPicture& Canvas, int Index, int X, int Y);

} // namespace narvo
