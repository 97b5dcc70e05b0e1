// Checks run inside a headless play at given virtual times. Each becomes a "shot" event of
// the play's input script; the shot handler runs the check there, before the steps due
// at that time.
#pragma once

#include "platform/headless/headless_script.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace narvo {

class TfrmMain;

namespace test {

struct TProbe {
    uint64_t Time;
    std::function<void(TfrmMain&)> Run;
};

// Adds a shot event named by its index for each probe and keeps the script in time order.
inline void AddProbeShots(std::vector<TScriptEvent>& Script, const std::vector<TProbe>& Probes) {
    for (size_t I = 0; I < Probes.size(); ++I) {
        TScriptEvent Shot;
        Shot.Time = Probes[I].Time;
        Shot.Kind = TScriptEventKind::Shot;
        Shot.Text = std::to_string(I);
        Script.push_back(Shot);
    }
    std::stable_sort(Script.begin(), Script.end(),
                     [](const auto& A, const auto& B) { return A.Time < B.Time; });
}

// Runs the probe a shot event of `AddProbeShots` names.
inline void RunProbe(const std::vector<TProbe>& Probes, const std::string& ShotName,
                     TfrmMain& Main) {
    Probes[std::stoul(ShotName)].Run(Main);
}

} // namespace test
} // namespace narvo
