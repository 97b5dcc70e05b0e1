// What the debug window lists after every command, gathered in one place so that the
// debug window and narvo-tool replay show the same lines: the interpreter's position
// and call stack, window 0's layers and dynamic items from the top down, and the
// variables sorted.
#pragma once

#include "system/icm_sub.h"

namespace narvo {

class TNarvoAccessControl;
class TScreenControl;

struct TDebugLists {
    // "Stack.BookName=...", "Stack.PageName=...", "Stack.CommandIndex=...", "@StackBorder",
    // then the call stack's lines.
    TStringList ProcessLines;
    // Window 0's layers, top first: "NAME=FILE", or "NAME=非表示" for a hidden one.
    TStringList LayerLines;
    // Window 0's dynamic items, top first: the picture's file name, else the first 32
    // characters of the text, else "Unknown".
    TStringList DynamicLayerLines;
    // The numeric and the string variables, each sorted without regard to letter case.
    TStringList ValueLines;
    TStringList StringLines;
};

void CollectDebugLists(TNarvoAccessControl& Access, TScreenControl& Screen, TDebugLists& Lists);

// The first `Count` characters of a Shift-JIS text, never half of one.
std::string_view FirstCharacters(std::string_view Text, size_t Count);

} // namespace narvo
