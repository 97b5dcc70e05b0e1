// The input script of headless runs: one event per line, "MS VERB ARGS", MS counting
// virtual milliseconds from the start of the run. Replays and tests drive whole works
// with it: clicks, moves, keys, answers to dialogs, text for input boxes, screenshots
// what the player holds at a moment, and closing the window.
#pragma once

#include "platform/platform_types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace narvo {

enum class TScriptEventKind {
    Click,
    MouseDown,
    MouseUp,
    Move,
    Key,
    Input,
    Answer,
    Shot,
    Dump,
    Close,
    Debug
};

// One line of an input script: "MS click X Y", "MS move X Y", "MS down X Y", "MS up X Y",
// "MS key space|enter|NAME", "MS input TEXT", "MS answer ok|abort|ignore|yes|no|cancel",
// "MS shot FILE.png", "MS dump" (what the player holds at that moment, printed by
// replays), "MS close", "MS debug play|step|pause" (the debug window's buttons),
// "MS debug tab N" (its tab 0, 1 or 2) and "MS debug close" (the reader closes the debug
// window). A click is what a real mouse gives: a move to (X, Y), then the left button's
// press and release there; "down" and "up" are the button alone. Input texts longer than
// an input box holds are cut as the box would cut them. A "#" that starts a word begins
// a comment, on every kind of line; a "#" inside a word is text (a line break in input
// texts, part of a file name in shots).
struct TScriptEvent {
    uint64_t Time = 0;
    TScriptEventKind Kind = TScriptEventKind::Click;
    int X = 0;
    int Y = 0;
    int Key = 0;
    TDialogResult Answer = TDialogResult::Ok;
    std::string Text; // input text (Shift-JIS), shot file name (UTF-8), debug word
};

// The events of a script in time order (lines of equal time keep their order), or the
// first fault with its line number.
TResultOr<std::vector<TScriptEvent>> ParseInputScript(std::string_view Utf8Text);
// "space", "enter", "escape", "left", a single letter or digit, or a decimal code.
std::optional<int> KeyCodeFromName(std::string_view Name);

} // namespace narvo
