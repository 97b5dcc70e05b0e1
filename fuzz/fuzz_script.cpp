// The input script of replays and tests (a file people write by hand): any bytes parse to
// events in time order or to a fault naming its line, and every event parsed is one the
// headless platform can deliver.
#include "platform/headless/headless_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace narvo;
    std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    TResultOr<std::vector<TScriptEvent>> Events = ParseInputScript(Text);
    if (!Events) {
        if (Events.Error().Message().find("line ") == std::string::npos) std::abort();
        return 0;
    }
    uint64_t Last = 0;
    for (const TScriptEvent& Event : *Events) {
        if (Event.Time < Last) std::abort();
        Last = Event.Time;
        if (Event.Kind == TScriptEventKind::Debug && Event.Text == "tab" &&
            (Event.X < 0 || Event.X > 2))
            std::abort();
    }
    return 0;
}
