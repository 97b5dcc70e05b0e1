/*
 * Gathers the lines the debug window shows after a command: the interpreter's position, window 0's
 * layers and dynamic items from the top down, and the numeric and string variables. Layers are
 * walked through their `Prev` links and items through their `Older` links, and both variable lists
 * are sorted ignoring ASCII case.
 */
#include "app/rtm_lists.h"

#include "data/ca_ctrl.h"
#include "graphics/scrnctrl.h"
#include "platform/encoding.h"

#include <algorithm>

namespace narvo {

std::string_view FirstCharacters(std::string_view Text, size_t Count) {
    size_t Pos = 0;
    // Pos can pass the text's end when the last character is cut short, so the length is clamped.
    for (; Pos < Text.size() && Count > 0; --Count) Pos += SjisCharLength(Text, Pos);
    return Text.substr(0, std::min(Pos, Text.size()));
}

namespace {

bool LessIgnoringCase(const std::string& A, const std::string& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        // Only ASCII A–Z fold. Bytes compare unsigned, so Shift-JIS bytes sort after ASCII.
        auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C + 32) : C; };
        return uint8_t(Lower(X)) < uint8_t(Lower(Y));
    });
}

void CollectLayers(TLasScreen& Screen, TStringList& Lines) {
    for (const TLasLayer* Layer = Screen.TopLayer(); Layer; Layer = Layer->Prev)
        Lines.push_back(Layer->LayerName + "=" +
                        (Layer->Visible ? Layer->FileName : NARVO_SJIS("非表示")));
}

void CollectItems(const TDynamicLayer& Items, TStringList& Lines) {
    for (const TDynamicLayerList* Item = Items.Items(); Item; Item = Item->Older) {
        const TDLProperty& P = Item->Property;
        if (!P.Image.FileName.empty())
            Lines.push_back(P.Image.FileName);
        else if (!P.Text.Text.empty())
            Lines.push_back(std::string(FirstCharacters(P.Text.Text, 32)));
        else
            Lines.push_back("Unknown");
    }
}

} // namespace

void CollectDebugLists(TNarvoAccessControl& Access, TScreenControl& Screen, TDebugLists& Lists) {
    // Cleared first, so a reused `Lists` never keeps lines from an earlier call.
    Lists = {};
    Access.DumpPosition(Lists.ProcessLines);
    // Without window 0 or its screen, the layer and item lists stay empty.
    if (const TNarvoWindow* Main = Screen.GetWindow(0); Main && Main->Screen) {
        CollectLayers(*Main->Screen, Lists.LayerLines);
        CollectItems(Main->Screen->DynamicLayer, Lists.DynamicLayerLines);
    }
    Access.Variables.Copy_Values(Lists.ValueLines);
    Access.Variables.Copy_Texts(Lists.StringLines);
    // Being stable, entries equal ignoring case, such as "abc" and "ABC", keep their copied order.
    std::stable_sort(Lists.ValueLines.begin(), Lists.ValueLines.end(), LessIgnoringCase);
    std::stable_sort(Lists.StringLines.begin(), Lists.StringLines.end(), LessIgnoringCase);
}

} // namespace narvo
