/*
 * Tests how TLayerCtrl reads a work's LayerList header. Each test builds the header text and loads
 * it into a TNarvoFile. It hands the file to the controller with SetScenario, then checks Count,
 * NameList or Info. A missing or unreadable count leaves only the background layer.
 */
#include "data/cf2_ctrl.h"
#include "graphics/lay_ctrl.h"

#include "data_fakes.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace narvo {
namespace {

using test::Sjis;

// Wraps settings in a LayerList head block, one per CRLF-ended line.
std::string LayerList(const std::vector<std::string>& Lines) {
    std::string Out = "///\r\n<Head=\"LayerList\">\r\n";
    for (const std::string& L : Lines) Out += L + "\r\n";
    return Out + "<Head End>\r\n";
}

TEST(LayerCtrl, ReadsTheWorksLayersAboveTheBackground) {
    struct {
        std::vector<std::string> Settings;
        int32_t Count;
        // Names run from the highest layer down to the background at index 0. With LayerCount=3
        // and only layer 1 named, layer 2 reads as noname.
        TStringList Names;
    } Cases[] = {
        {{}, 1, {Sjis("背景レイヤー")}},
        {{"LayerCount=3", "Layer.1.LayerName=" + Sjis("人物")},
         3,
         {"noname", Sjis("人物"), Sjis("背景レイヤー")}},
        {{"LayerCount=0", "Layer.1.LayerName=x"}, 0, {}},
        {{"LayerCount=-4"}, -4, {}},
        {{"LayerCount=abc"}, 1, {Sjis("背景レイヤー")}},
    };
    for (const auto& Case : Cases) {
        test::TRecordingDialogs Dialogs;
        TNarvoFile File(Dialogs);
        File.LoadFromStream(LayerList(Case.Settings));
        TLayerCtrl Layers;
        Layers.SetScenario(&File);
        EXPECT_EQ(Layers.Count(), Case.Count);
        EXPECT_EQ(Layers.NameList(), Case.Names);
    }
}

TEST(LayerCtrl, KeepsEveryFieldOfADefinition) {
    test::TRecordingDialogs Dialogs;
    TNarvoFile File(Dialogs);
    File.LoadFromStream(
        LayerList({"LayerCount=2", "Layer.1.LayerName=top", "Layer.1.FileName=a.png",
                   "Layer.1.Attr=2", "Layer.1.Left=-5", "Layer.1.Top=$10"}));
    TLayerCtrl Layers;
    Layers.SetScenario(&File);
    const TLayerInfo& Top = Layers.Info(1);
    EXPECT_EQ(Top.LayerName, "top");
    EXPECT_EQ(Top.FileName, "a.png");
    // Any nonzero Attr, here 2, reads as true.
    EXPECT_TRUE(Top.Attr);
    EXPECT_EQ(Top.Left, -5);
    // "$10" is read as hexadecimal, so Top is 16.
    EXPECT_EQ(Top.Top, 16);
    const TLayerInfo& Background = Layers.Info(0);
    EXPECT_EQ(Background.LayerName, Sjis("背景レイヤー"));
    EXPECT_TRUE(Background.Attr);
    EXPECT_EQ(TLayerCtrl::GetSectionName(12, TLayerCtrl::TField::Top), "Layer.12.Top");
}

TEST(LayerCtrl, TakesNoMoreThanTheTableHolds) {
    test::TRecordingDialogs Dialogs;
    TNarvoFile File(Dialogs);
    std::vector<std::string> Settings = {"LayerCount=2147483647"};
    for (int N = 1; N <= 40; ++N)
        Settings.push_back("Layer." + std::to_string(N) + ".LayerName=L" + std::to_string(N));
    File.LoadFromStream(LayerList(Settings));
    TLayerCtrl Layers;
    Layers.SetScenario(&File);
    // The declared count is kept as written, but Count stops at MaxLayers.
    EXPECT_EQ(Layers.DeclaredCount(), 2147483647);
    EXPECT_EQ(Layers.Count(), TLayerCtrl::MaxLayers);
    // 32 names cover layer 31 down to the background, so the settings for L32 to L40 are never
    // used.
    ASSERT_EQ(Layers.NameList().size(), 32u);
    EXPECT_EQ(Layers.NameList().front(), "L31");
    EXPECT_EQ(Layers.NameList().back(), Sjis("背景レイヤー"));
}

} // namespace
} // namespace narvo
