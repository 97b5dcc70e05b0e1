/*
 * Keeps the interpreter's frames as one line list, bottom first: each frame is a Border line
 * followed by its lines, and Depth_ counts the Border lines. Saves store the list top first under
 * EntryName; SetLines reverses it back and recounts the depth.
 */
#include "interp/cp_stack.h"

#include "data/pkg.h"

#include <algorithm>

namespace narvo {

void TNarvoProcessStack::Push() {
    StackLines.emplace_back(Border);
    ++Depth_;
    // Frame lines are moved, then the frame is cleared for the next one.
    for (std::string& Line : Frame) StackLines.push_back(std::move(Line));
    ClearFrame();
}

bool TNarvoProcessStack::Pop() {
    ClearFrame();
    while (!StackLines.empty()) {
        std::string Line = std::move(StackLines.back());
        StackLines.pop_back();
        if (Line == Border) --Depth_;
        // Lines come back last first: a frame pushed as [a, b] pops as [b, a]. An empty line ends
        // the frame without lowering the depth, and a frame pushed empty pops as false.
        if (Line.empty() || Line == Border) break;
        Frame.push_back(std::move(Line));
    }
    return !Frame.empty();
}

TStringList TNarvoProcessStack::Lines() const {
    return TStringList(StackLines.rbegin(), StackLines.rend());
}

void TNarvoProcessStack::SetLines(const TStringList& TopFirst) {
    StackLines.assign(TopFirst.rbegin(), TopFirst.rend());
    Depth_ = size_t(std::count(StackLines.begin(), StackLines.end(), Border));
}

void TNarvoProcessStack::AddLinesTo(TStringList& List) const {
    List.insert(List.end(), StackLines.rbegin(), StackLines.rend());
}

bool TNarvoProcessStack::SaveTo(PkgWriter& Writer) const {
    return pkg_write_strings(Writer, Lines(), EntryName);
}

bool TNarvoProcessStack::LoadFrom(PkgReader& Archive) {
    TStringList TopFirst;
    if (!pkg_load_strings(EntryName, TopFirst, Archive)) return false;
    SetLines(TopFirst);
    return true;
}

} // namespace narvo
