/*
 * Loads a scenario's "LayerList" section into a fixed table of layer descriptions and into a name
 * list ordered from the highest layer down to the background. Entry 0 is always the background
 * layer with a fixed Shift-JIS name, and entries 1 and up come from keys shaped "Layer.N.Field".
 * `SetScenario` reloads at once, and `Info` reads entries by index.
 */
#include "graphics/lay_ctrl.h"

#include "data/cf2_ctrl.h"
#include "platform/encoding.h"
#include "system/check.h"

#include <iterator>

namespace narvo {

namespace {
constexpr const char* kSection = "LayerList";
}

const std::string& TLayerCtrl::BackgroundLayerName() {
    static const std::string Name = Utf8ToSjis("背景レイヤー");
    return Name;
}

// The suffixes must stay in `TField` order, because the assert checks only their count. For
// example, layer 3 with `TField::Left` gives "Layer.3.Left".
std::string TLayerCtrl::GetSectionName(int Layer, TField Field) {
    static constexpr const char* Suffix[] = {".LayerName", ".FileName", ".Attr", ".Left", ".Top"};
    static_assert(std::size(Suffix) == static_cast<size_t>(TField::Top) + 1);
    const auto Index = static_cast<size_t>(Field);
    NARVO_CHECK(Index < std::size(Suffix));
    return "Layer." + std::to_string(Layer) + Suffix[Index];
}

const TLayerInfo& TLayerCtrl::Info(int Layer) const {
    NARVO_CHECK(Layer >= 0 && Layer < MaxLayers);
    return Infos_[size_t(Layer)];
}

void TLayerCtrl::SetScenario(TNarvoFile* Scenario) {
    Scenario_ = Scenario;
    Load();
}

void TLayerCtrl::Load() {
    if (Scenario_ == nullptr) return;
    // A missing key gives 1, which is the background alone.
    DeclaredCount_ = Scenario_->ReadInteger(kSection, "LayerCount", 1);
    // The table holds 32 layers; more would run past it, so the rest are left out.
    Count_ = std::min<int32_t>(DeclaredCount_, MaxLayers);
    // This starts at 1 because entry 0 is overwritten below whatever the file holds. A count of 0
    // or less reads nothing.
    for (int N = 1; N < Count_; ++N) {
        TLayerInfo& Info = Infos_[N];
        Info.LayerName =
            Scenario_->ReadString(kSection, GetSectionName(N, TField::LayerName), "noname");
        Info.FileName = Scenario_->ReadString(kSection, GetSectionName(N, TField::FileName), "");
        Info.Attr = Scenario_->ReadBool(kSection, GetSectionName(N, TField::Attr), false);
        Info.Left = Scenario_->ReadInteger(kSection, GetSectionName(N, TField::Left), 0);
        Info.Top = Scenario_->ReadInteger(kSection, GetSectionName(N, TField::Top), 0);
    }
    Infos_[0] = TLayerInfo{BackgroundLayerName(), "", true, 0, 0};
    NameList_.clear();
    // Highest index comes first, so the background name is last. The list is empty when the count
    // is 0 or less.
    for (int N = Count_ - 1; N >= 0; --N) NameList_.push_back(Infos_[N].LayerName);
}

} // namespace narvo
