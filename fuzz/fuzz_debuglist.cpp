// The debug window's list over texts a work controls (variable names and values, layer
// and file names, stack lines; Shift-JIS that may be cut or malformed): every item of
// every tab is drawn, selected or not, into a strip that may be narrower than the item.
#include "app/rtm_debug.h"
#include "platform/headless/headless_platform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace narvo;
    static THeadlessPlatform Platform;
    static TfrmDebugInfo Debug(Platform);
    std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    // The input's lines, dealt to the five lists in turn.
    TStringList* Lists[] = {&Debug.ProcessLines, &Debug.LayerLines, &Debug.DynamicLayerLines,
                            &Debug.ValueLines, &Debug.StringLines};
    for (TStringList* List : Lists) List->clear();
    size_t Which = 0;
    while (!Input.empty()) {
        size_t End = Input.find('\n');
        Lists[Which++ % 5]->emplace_back(Input.substr(0, End));
        Input = End == std::string_view::npos ? std::string_view{} : Input.substr(End + 1);
    }
    for (int Tab = 0; Tab < 3; ++Tab) {
        Debug.SetTabIndex(Tab);
        Debug.RefreshList();
        int Count = int(Debug.Items().size());
        for (int I = 0; I < Count && I < 64; ++I) {
            Debug.SetItemIndex(I % 2 ? I : -1);
            TPicture Strip(200, 16);
            Debug.lstDebugInfoDrawItem(Strip, I, TDebugRect{-8, -3, 230, 16});
        }
    }
    return 0;
}
